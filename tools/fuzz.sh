#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from its seed corpus; fails on any crash, leak or undefined behaviour.
#   tools/fuzz.sh FUZZBINARY SEEDS SECONDS
set -euo pipefail
binary="$(realpath "$1")"
seeds="$(realpath "$2")"
seconds="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/home"
cd "$work"
# The processor reads and may write the per-user settings file: keep it out of the real home folder.
status=0
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
    "$work/corpus" "$seeds" > "$work/log" 2>&1 || status=$?
grep -E '^Done|ERROR|runtime error|requirement failed|SUMMARY' "$work/log" || true
if [ "$status" -ne 0 ] || ! grep -q '^Done' "$work/log"; then
    tail -n 40 "$work/log"
    echo "fuzzing $(basename "$binary") failed (exit status $status)"
    exit 1
fi

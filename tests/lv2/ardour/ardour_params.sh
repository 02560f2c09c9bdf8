#!/usr/bin/env bash
# Runs a Lua script (params.lua unless another is given) in Ardour 7's headless session tool with the LV2 build
# (LV2_PATH set by the caller), or with the VST3 build and its presets where TWNDL_VST3_BUNDLE and
# TWNDL_VST3_PRESETS name them (installed in the run's home as a user installs them, and scanned as Ardour needs),
# on a JACK server of the test's own with the dummy driver. A run in which Ardour's engine stood still (params.lua says so;
# JACK at times stops waking Ardour on a machine under load), or in which the session tool died before its verdict,
# is run again (up to three runs), on a fresh server.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
script="${1:-$here/params.lua}"
work="$(mktemp -d)"
# One name for every run: JACK keeps eight server names at most and gives a dead server's entry only to
# a server of the same name, so a name per run would fill the list.
server="twndl-ardour"
jackpid=""
ardourpid=""
stop() {
    [ -n "$ardourpid" ] && kill -9 "$ardourpid" 2> /dev/null || true
    [ -n "$jackpid" ] && kill "$jackpid" 2> /dev/null || true
    wait 2> /dev/null || true
    ardourpid=""
    jackpid=""
}
trap 'stop; rm -rf "$work"' EXIT
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1
lib=/usr/lib/ardour7
export TWNDL_ARDOUR_SCRIPTS="$here"
export LD_LIBRARY_PATH="$lib" ARDOUR_DATA_PATH="$here:/usr/share/ardour7" ARDOUR_CONFIG_PATH=/etc/ardour7 \
       ARDOUR_DLL_PATH="$lib" VAMP_PATH="$lib/vamp"

run() {
    local home="$work/run$1"
    mkdir -p "$home"
    export HOME="$home" TWNDL_SESSION="$home/session"
    if [ -n "${TWNDL_VST3_BUNDLE:-}" ]; then
        mkdir -p "$home/.vst3/presets/fernlight"
        ln -s "$TWNDL_VST3_BUNDLE" "$home/.vst3/TWNDL.vst3"
        ln -s "$TWNDL_VST3_PRESETS" "$home/.vst3/presets/fernlight/TWNDL"
        "$lib/ardour-vst3-scanner" "$home/.vst3/TWNDL.vst3" > "$home/scan.log" 2>&1 \
            || { cat "$home/scan.log"; echo "Ardour's VST3 scanner failed"; exit 1; }
    fi
    # A server of this name still going (a run before this one ending) would be taken for ours.
    for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 || break; sleep 0.1; done
    jack_lsp > /dev/null 2>&1 && { echo "a JACK server named $server is already running"; exit 1; }
    # A generous client timeout: on a busy machine a slow cycle must not get Ardour thrown off the server.
    jackd -r -t 5000 -n "$server" -d dummy -r 48000 -p 512 > "$home/jackd.log" 2>&1 &
    jackpid=$!
    for _ in $(seq 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
    jack_lsp > /dev/null || { cat "$home/jackd.log"; echo "the JACK server did not start"; exit 1; }

    # The session tool at times crashes or hangs as it exits, after the script has said all it has to say.
    "$lib/luasession" "$script" > "$home/out.log" 2>&1 &
    ardourpid=$!
    for _ in $(seq 1800); do
        grep -qE "^(PASSED|FAILED)" "$home/out.log" && break
        kill -0 "$ardourpid" 2> /dev/null || break
        sleep 0.1
    done
    stop
    grep -E "^(ok|FAIL|PASSED|FAILED|  \()" "$home/out.log" || cat "$home/out.log"
}

# Ardour's session tool now and then dies while it saves, closes and reopens its session, before it has given its
# verdict (seen once in about thirty runs, and not in twenty runs after it, ten of them under load): such a run,
# with no check failed, is run again too. A plug-in that brought it down would do so in every run.
again() {
    local log="$work/run$last/out.log"
    if grep -q "the engine stood still" "$log"; then
        echo "(Ardour's engine stood still: once more)"
    elif ! grep -qE "^(PASSED|FAILED|FAIL )" "$log"; then
        echo "(Ardour's session tool ended before its verdict: once more)"
    else
        return 1
    fi
}

last=1
run 1
while [ "$last" -lt 3 ] && again; do
    last=$((last + 1))
    run "$last"
done
# A text Ardour must not have printed (TWNDL_ARDOUR_FORBIDDEN, where the caller names one): one of its warnings.
if [ -n "${TWNDL_ARDOUR_FORBIDDEN:-}" ]; then
    said=$(grep -c -F "$TWNDL_ARDOUR_FORBIDDEN" "$work/run$last/out.log" || true)
    if [ "$said" -gt 0 ]; then
        echo "FAIL Ardour printed \"$TWNDL_ARDOUR_FORBIDDEN\" $said times"
        exit 1
    fi
fi
grep -q "^PASSED$" "$work/run$last/out.log"

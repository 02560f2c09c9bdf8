#!/usr/bin/env bash
# Runs params.lua in Ardour 7's headless session tool with the LV2 build (LV2_PATH set by the caller), on a JACK
# server of the test's own with the dummy driver.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
# One name for every run: JACK keeps eight server names at most and gives a dead server's entry only to
# a server of the same name, so a name per run would fill the list.
server="twndl-ardour"
jackpid=""
ardourpid=""
cleanup() {
    [ -n "$ardourpid" ] && kill -9 "$ardourpid" 2> /dev/null || true
    [ -n "$jackpid" ] && kill "$jackpid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1 HOME="$work"
jackd -r -n "$server" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jackpid=$!
for _ in $(seq 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
jack_lsp > /dev/null || { cat "$work/jackd.log"; echo "the JACK server did not start"; exit 1; }

lib=/usr/lib/ardour7
export LD_LIBRARY_PATH="$lib" ARDOUR_DATA_PATH="$here:/usr/share/ardour7" ARDOUR_CONFIG_PATH=/etc/ardour7 \
       ARDOUR_DLL_PATH="$lib" VAMP_PATH="$lib/vamp" TWNDL_SESSION="$work/session"
# The session tool at times crashes or hangs as it exits, after the script has said all it has to say.
"$lib/luasession" "$here/params.lua" > "$work/out.log" 2>&1 &
ardourpid=$!
for _ in $(seq 1800); do
    grep -qE "^(PASSED|FAILED)" "$work/out.log" && break
    kill -0 "$ardourpid" 2> /dev/null || break
    sleep 0.1
done
grep -E "^(ok|FAIL|PASSED|FAILED|  \()" "$work/out.log" || { cat "$work/out.log"; exit 1; }
grep -q "^PASSED$" "$work/out.log"

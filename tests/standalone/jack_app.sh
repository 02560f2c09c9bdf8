#!/usr/bin/env bash
# The standalone application on a JACK server that this script starts with the dummy driver: the app, set to JACK,
# opens it and registers its ports, and a test signal sent through it comes back (JACK's own round-trip meter hears
# it), so the app processes audio.
#   tests/standalone/jack_app.sh PATH/TO/TWNDL
set -euo pipefail
app="$1"
work="$(mktemp -d)"
# One name for every run: JACK keeps eight server names at most and gives a dead server's entry only to
# a server of the same name, so a name per run would fill the list.
server="twndl-standalone"
pids=()
groups=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    # xvfb-run leaves the app and its X server behind when it is killed alone: they go as a process group.
    for g in "${groups[@]}"; do kill -- "-$g" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export JACK_DEFAULT_SERVER="$server" HOME="$work"

# A server of this name still going (a run before this one ending) would be taken for ours.
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 || break; sleep 0.1; done
jack_lsp > /dev/null 2>&1 && { echo "a JACK server named $server is already running"; exit 1; }
jackd -r -n "$server" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
jack_lsp > /dev/null || { cat "$work/jackd.log"; echo "the JACK server did not start"; exit 1; }

# The app's audio settings: JACK, the server's system ports, and the input not muted (the app mutes it by default
# against feedback through a laptop's microphone).
mkdir -p "$work/.config"
cat > "$work/.config/TWNDL.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS

setsid xvfb-run -a -s "-screen 0 1280x1024x24" "$app" > "$work/app.log" 2>&1 &
groups+=($!)
ports=""
for _ in $(seq 150); do
    ports="$(jack_lsp | grep -i '^TWNDL' || true)"
    # JACK shows the inputs a moment before the outputs: wait for both.
    echo "$ports" | grep -qi ':in' && echo "$ports" | grep -qi ':out' && break
    sleep 0.1
done
if ! { echo "$ports" | grep -qi ':in' && echo "$ports" | grep -qi ':out'; }; then
    jack_lsp
    cat "$work/app.log"
    echo "the app did not register both its JACK inputs and outputs"
    exit 1
fi
echo "the app's ports:"
echo "$ports"

# A round trip through the app: JACK's delay meter sends its signal into the app's first input and listens to the
# app's first output. The dry part of the mix carries it straight back.
# (Line-buffered, or its report would wait in a full buffer.)
stdbuf -oL jack_iodelay > "$work/iodelay.log" 2>&1 &
pids+=($!)
sleep 0.5
input="$(echo "$ports" | grep -i ':in' | head -1)"
output="$(echo "$ports" | grep -i ':out' | head -1)"
jack_connect jack_delay:out "$input"
jack_connect "$output" jack_delay:in
for _ in $(seq 50); do
    grep -q "roundtrip latency" "$work/iodelay.log" && break
    sleep 0.1
done
if ! grep -q "roundtrip latency" "$work/iodelay.log"; then
    tail -5 "$work/iodelay.log"
    echo "no signal came back through the app"
    exit 1
fi
grep "roundtrip latency" "$work/iodelay.log" | tail -1
echo "the app processes audio through JACK"

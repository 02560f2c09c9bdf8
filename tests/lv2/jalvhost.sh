# Sourced by the jalv tests: a JACK server of the test's own and jalv.gtk3 on it with the LV2 build, in a home of
# its own. Before sourcing: LV2_PATH set, and `prepare_home` defined where the home needs settings. After: $work
# (the home), $pids (killed on exit), and $left and $top, the editor's top-left on the screen.
work="$(mktemp -d)"
# One name for every run: JACK keeps eight server names at most and gives a dead server's entry only to
# a server of the same name, so a name per run would fill the list.
server="twndl-jalv"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1 HOME="$work"
if declare -F prepare_home > /dev/null; then prepare_home; fi

if [ "${mode:-bare}" = wm ]; then
    openbox > "$work/openbox.log" 2>&1 &
    pids+=($!)
fi
# A server of this name still going (a run before this one ending) would be taken for ours.
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 || break; sleep 0.1; done
jack_lsp > /dev/null 2>&1 && { echo "a JACK server named $server is already running"; exit 1; }
jackd -r -n "$server" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
jack_lsp > /dev/null || { cat "$work/jackd.log"; echo "the JACK server did not start"; exit 1; }

jalv.gtk3 https://fernlight.audio/plugins/TWNDL > "$work/jalv.log" 2>&1 < /dev/null &
pids+=($!)

# The editor: the plug-in's window inside the host's, a window of jalv's class as large as the editor.
editor=""
for _ in $(seq 150); do
    editor="$(xwininfo -root -tree | awk '/"jalv.gtk3": \("jalv.gtk3"/ { split($(NF-1), s, "[x+]"); if (s[1] >= 300 && s[2] >= 300) print $NF }' | head -1)"
    [ -n "$editor" ] && break
    sleep 0.1
done
if [ -z "$editor" ]; then
    cat "$work/jalv.log"
    xwininfo -root -tree
    echo "jalv.gtk3 showed no editor"
    exit 1
fi
# "+X+Y", the editor's top-left on the screen.
IFS=+ read -r _ left top <<< "$editor"
sleep 1

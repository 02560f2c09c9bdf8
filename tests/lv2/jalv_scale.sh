#!/usr/bin/env bash
# The LV2 build's editor in jalv.gtk3 follows the interface scale down and up again: opened at 200 % (the stored
# scale), then 100 % and 200 % from its own menu, the picture (the innermost window, which the pointer's places
# follow) takes the scale's size every time. Going up, the host's window grows with it; going down, jalv keeps its
# window as large as it was (GTK does not shrink a window the user may resize), and the picture sits in its corner.
# Run on an X display of its own (xvfb-run).
#   tests/lv2/jalv_scale.sh PATH/TO/LV2_DIRECTORY
set -euo pipefail
export LV2_PATH="$(realpath "$1")"
prepare_home() {
    mkdir -p "$work/.config/TWNDL"
    cat > "$work/.config/TWNDL/TWNDL.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="UIScale" val="2.0"/>
</PROPERTIES>
SETTINGS
}
source "$(dirname "$0")/jalvhost.sh"

# The sizes of the host's socket (jalv's window as large as the editor) and of every window inside it, the
# plug-in's own.
sizes() {
    xwininfo -root -tree | awk '
        /^ *0x/ {
            indent = match ($0, /0x/)
            if (host && indent <= host) host = 0
            if (host) { split ($(NF - 1), s, "+"); print s[1]; next }
            if ($0 ~ /"jalv.gtk3": \("jalv.gtk3"/) {
                split ($(NF - 1), s, "[x+]")
                if (s[1] >= 300 && s[2] >= 300) { host = indent; print s[1] "x" s[2] }
            }
        }'
}
# Whether the picture is WxH, and no window around it smaller.
holds() {
    [ "$(sizes | tail -1)" = "$1" ] \
        && ! sizes | awk -F x -v w="${1%x*}" -v h="${1#*x}" '$1 < w || $2 < h { bad = 1 } END { exit !bad }'
}
# Waits up to 5 s for that, and sees that it still holds a second later (once the host has settled its window).
expect() {
    for _ in $(seq 100); do
        holds "$1" && break
        sleep 0.05
    done
    sleep 1
    holds "$1" && return 0
    echo "$2: windows $(sizes | tr '\n' ' ')(outermost first), picture not $1"
    return 1
}

# Menu > Scale > the Nth entry, by keyboard: the scales are the fourth entry (after Copy, Paste, Randomize); the
# first scale offered is 100 %, and each further one 25 points more.
choose() {
    xdotool mousemove $((left + 60)) $((top + 20))
    sleep 0.2
    xdotool click 3
    sleep 0.7
    xdotool key Down Down Down Right
    sleep 0.3
    for _ in $(seq "$1"); do xdotool key Down; sleep 0.05; done
    xdotool key Return
}

failures=0
expect 1014x972 "opened at 200 %" || failures=$((failures + 1))
choose 0
expect 507x486 "down to 100 %" || failures=$((failures + 1))
choose 4
expect 1014x972 "up to 200 %" || failures=$((failures + 1))
choose 0
expect 507x486 "down to 100 % again" || failures=$((failures + 1))
grep -i "suil" "$work/jalv.log" || true
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The LV2 build's editor in jalv.gtk3 (a GTK host that runs the editor from its idle callback) on a JACK server of
# its own: the right button opens the menu at the pointer and Escape closes it, every time, with or without a window
# manager. Run on an X display of its own (xvfb-run).
#   tests/lv2/jalv_menu.sh PATH/TO/LV2_DIRECTORY [wm|bare] [RUNS]
set -euo pipefail
export LV2_PATH="$(realpath "$1")"
mode="${2:-bare}"
runs="${3:-10}"
source "$(dirname "$0")/jalvhost.sh"
# The hold switch lies at (30, 350) in the editor.
x=$((left + 30))
y=$((top + 350))

menuwindow() { xwininfo -root -tree 2> /dev/null | awk '/"menu": \(\)/ { print $1 }' | head -1; }
showing() {
    local id
    id="$(menuwindow)"
    [ -n "$id" ] && xwininfo -id "$id" 2> /dev/null | grep -q IsViewable
}
waitfor() { # waitfor open|closed: up to 2 s
    for _ in $(seq 40); do
        if [ "$1" = open ] && showing; then return 0; fi
        if [ "$1" = closed ] && ! showing; then return 0; fi
        sleep 0.05
    done
    return 1
}

failures=0
for run in $(seq "$runs"); do
    xdotool mousemove "$x" "$y"
    sleep 0.2
    xdotool click 3
    if waitfor open; then
        id="$(menuwindow)"
        geometry="$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { mx = $NF } /Absolute upper-left Y/ { my = $NF } END { print mx, my }')"
        read -r mx my <<< "$geometry"
        if [ $((mx - x)) -lt -2 ] || [ $((mx - x)) -gt 2 ] || [ $((my - y)) -lt -2 ] || [ $((my - y)) -gt 2 ]; then
            echo "run $run: the menu opened at $mx,$my, not at the pointer ($x,$y)"
            failures=$((failures + 1))
        fi
    else
        echo "run $run: no menu within 2 s of the right button"
        failures=$((failures + 1))
    fi
    xdotool key Escape
    if ! waitfor closed; then
        echo "run $run: Escape left the menu open"
        failures=$((failures + 1))
        xdotool mousemove 5 5 click 1
        sleep 0.3
    fi
done
echo "$mode: $((runs - failures)) of $runs right-clicks opened the menu at the pointer and Escape closed it"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Builds every format in Release and installs the plug-ins where hosts look for them.
#   tools/install.sh               build and install
#   tools/install.sh --uninstall   remove exactly what the install put there
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
artefacts="$root/build/TWNDL_artefacts/Release"

targets=(
    "$HOME/.clap/TWNDL.clap"
    "$HOME/.vst3/TWNDL.vst3"
    "$HOME/.lv2/TWNDL.lv2"
    "$HOME/.local/bin/TWNDL"
    "$HOME/.vst3/presets/fernlight/TWNDL"
)

if [ "${1:-}" = "--uninstall" ]; then
    for t in "${targets[@]}"; do
        if [ -e "$t" ]; then
            rm -rf "$t"
            echo "removed $t"
        fi
    done
    exit 0
fi

"$root/tools/setup.sh"
"$root/tools/configure.sh"
cmake --build "$root/build" --target TWNDL_All TWNDL_CLAP twndl-render twndl-claphost

install_copy() {
    mkdir -p "$(dirname "$2")"
    rm -rf "$2"
    cp -r "$1" "$2"
    echo "installed $2"
}

install_copy "$root/build/clap/TWNDL.clap" "${targets[0]}"
install_copy "$artefacts/VST3/TWNDL.vst3" "${targets[1]}"
install_copy "$artefacts/LV2/TWNDL.lv2" "${targets[2]}"
install_copy "$artefacts/Standalone/TWNDL" "${targets[3]}"
install_copy "$root/build/vst3presets" "${targets[4]}"

# The built-in demo phrase, rendered through the installed CLAP plug-in by the project's own CLAP host.
demo="$root/build/twndl-demo.wav"
"$root/build/tools/twndl-claphost" --plugin "${targets[0]}" "$demo"
echo "the demo is in $demo"

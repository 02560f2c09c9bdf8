#!/usr/bin/env bash
# CPU cost of TWNDL's LV2 build beside other LV2 delays (bench/peers/peers_bench.cpp says how it measures).
# Installs the peers and the host's build tools when missing, rebuilds the plug-in's LV2 bundle in build/, builds
# the benchmark in build-peers/ and runs it with the bundle and the system's plug-ins on LV2_PATH.
# Usage: bench/peers.sh [seconds of audio, default 60]. TWNDL_SKIP_LV2_BUILD=1 runs the bundle already in build/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The peers and the LV2 host library, beside everything the project's own build needs.
"$root/tools/setup.sh" calf-plugins guitarix-lv2 invada-studio-plugins-lv2 liblilv-dev

if [ ! -d "$root/build" ]; then
    echo "No build/ yet: run tools/install.sh first, then this again." >&2
    exit 1
fi
if [ "${TWNDL_SKIP_LV2_BUILD:-0}" != 1 ]; then
    cmake --build "$root/build" --target TWNDL_LV2
fi

bundles="$root/build/TWNDL_artefacts/Release/LV2"
if [ ! -f "$bundles/TWNDL.lv2/manifest.ttl" ]; then
    echo "No LV2 bundle at $bundles/TWNDL.lv2: build/ must be a Release build with the LV2 format." >&2
    exit 1
fi

cmake -S "$root/bench/peers" -B "$root/build-peers" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build-peers"

LV2_PATH="$bundles:/usr/lib/lv2" "$root/build-peers/peers_bench" "$@"

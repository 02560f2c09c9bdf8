#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, and any further packages named on the
# command line (a benchmark's peers); does nothing when all are present.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config ccache git
    juce-modules-source libsoundtouch-dev dpf-source
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth libgl1-mesa-dri libx11-dev libxcursor-dev
    qtractor python3
    fonts-league-spartan unifont libpng-dev fonts-roboto libxtst-dev
    lilv-utils liblilv-dev libjack-jackd2-dev jackd2
    jalv openbox xdotool x11-utils ardour
    dpkg-dev lintian file
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    else
        sudo=""
    fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

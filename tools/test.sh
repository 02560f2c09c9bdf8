#!/usr/bin/env bash
# Builds everything and runs the whole test suite; ends with ctest's summary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/configure.sh"
cmake --build "$root/build"
cd "$root/build"
ctest --output-on-failure --timeout 600

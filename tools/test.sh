#!/usr/bin/env bash
# Builds everything, the fuzz targets and the ThreadSanitizer test too, and runs the whole test suite; ends with
# ctest's summary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"

# The fuzz targets need clang and its sanitizers: a build of their own.
if [ ! -f "$root/build-fuzz/build.ninja" ]; then
    cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWNDL_FUZZ=ON
fi
cmake --build "$root/build-fuzz"

# The editor's threads under ThreadSanitizer, likewise a clang build of its own.
if [ ! -f "$root/build-tsan/build.ninja" ]; then
    cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTWNDL_TSAN=ON
fi
cmake --build "$root/build-tsan"

"$root/tools/configure.sh"
cmake "$root/build" -DTWNDL_FUZZ_DIR="$root/build-fuzz" -DTWNDL_TSAN_DIR="$root/build-tsan" > /dev/null
cmake --build "$root/build"
cd "$root/build"
ctest --output-on-failure --timeout 900 -j2

#!/usr/bin/env bash
# Builds the Debian package (twndl_VERSION_ARCH.deb, in build/package/) from the Release build and checks it with
# lintian; prints the package's path last. Install it with `apt install ./build/package/twndl_*.deb`, remove it
# with `apt remove twndl`.
#   tools/package.sh             build, package, check
#   tools/package.sh --no-lint   build and package only
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lint=1
case "${1:-}" in
    --no-lint) lint=0 ;;
    "") ;;
    *) echo "usage: tools/package.sh [--no-lint]" >&2; exit 2 ;;
esac

# dpkg-shlibdeps works out the dependencies from the binaries; lintian checks the package.
"$root/tools/setup.sh" dpkg-dev lintian
"$root/tools/configure.sh"
cmake --build "$root/build" --target TWNDL_All TWNDL_CLAP twndl-render twndl_package_files

out="$root/build/package"
rm -f "$out"/twndl_*.deb
(cd "$root/build" && cpack -G DEB -B "$out" > "$out.log" 2>&1) || { cat "$out.log" >&2; exit 1; }
deb="$(ls "$out"/twndl_*.deb)"

# CPack adds maintainer scripts that run ldconfig whenever a shared object lies under /usr/lib; ours are plug-ins
# that nothing links against, and a removal script would keep the package's record after `apt remove`. The
# package goes without them.
unpacked="$out/unpacked"
rm -rf "$unpacked"
dpkg-deb -R "$deb" "$unpacked"
rm -f "$unpacked/DEBIAN/postinst" "$unpacked/DEBIAN/postrm"
dpkg-deb --root-owner-group -b "$unpacked" "$deb" > /dev/null
rm -rf "$unpacked"

if [ "$lint" = 1 ]; then
    # Errors and warnings fail the package.
    lintian --fail-on error,warning "$deb"
fi
echo "$deb"

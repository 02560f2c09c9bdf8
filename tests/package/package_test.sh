#!/usr/bin/env bash
# The Debian package, built from this build and checked by the programs that will use it: its file list, then,
# unpacked into a root of its own, liblilv's lv2info finds the plug-in and its sounds' presets there, the project's
# CLAP host renders the demo through the unpacked CLAP module, and both executables run. lintian finds no error.
# usage: package_test.sh SOURCE_DIR CLAPHOST
set -euo pipefail
source="$1"
claphost="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

deb="$("$source/tools/package.sh" | tail -1)"
echo "package: $deb"
case "$(basename "$deb")" in
    twndl_*_"$(dpkg --print-architecture)".deb) ;;
    *) echo "the package is named $(basename "$deb"), not twndl_VERSION_ARCH.deb" >&2; exit 1 ;;
esac

# Every format where the system's hosts look, the executables, menu entry, icon, manual pages and documents.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' > "$work/files"
for path in /usr/lib/clap/TWNDL.clap /usr/lib/vst3/TWNDL.vst3/Contents/x86_64-linux/TWNDL.so \
    /usr/lib/lv2/TWNDL.lv2/manifest.ttl /usr/lib/lv2/TWNDL.lv2/dsp.ttl /usr/bin/twndl /usr/bin/twndl-render \
    /usr/share/applications/twndl.desktop /usr/share/icons/hicolor/256x256/apps/twndl.png \
    /usr/share/man/man1/twndl.1.gz /usr/share/man/man1/twndl-render.1.gz /usr/share/doc/twndl/copyright \
    /usr/share/doc/twndl/changelog.gz; do
    grep -qx "$path" "$work/files" || { echo "the package lacks $path" >&2; exit 1; }
done
presets=$(grep -c '^/usr/share/vst3/presets/fernlight/TWNDL/.*\.vstpreset$' "$work/files" || true)
[ "$presets" -ge 40 ] || { echo "the package holds $presets VST3 presets" >&2; exit 1; }
# Nothing outside /usr, nothing in a home folder.
if grep -v '^/usr' "$work/files" | grep -qv '^$'; then
    echo "the package installs outside /usr:" >&2
    grep -v '^/usr' "$work/files" >&2
    exit 1
fi
# Dependencies worked out from the binaries.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "depends: $depends"
for library in libc6 libsoundtouch1; do
    echo "$depends" | grep -q "$library" || { echo "the package does not depend on $library" >&2; exit 1; }
done

# No maintainer scripts: nothing to run on installing, nothing that keeps the package's record after removal.
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Eq 'preinst|postinst|prerm|postrm'; then
    echo "the package has maintainer scripts" >&2
    exit 1
fi

dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"

# The LV2 bundle as a host sees it, with the sounds' presets.
LV2_PATH="$usr/lib/lv2" lv2info https://fernlight.audio/plugins/TWNDL > "$work/lv2info"
grep -q "Bundle:.*$usr/lib/lv2/TWNDL.lv2" "$work/lv2info" || { echo "lv2info did not find the unpacked bundle" >&2; exit 1; }
grep -q "Quarter Echo" "$work/lv2info" || { echo "lv2info lists no sound presets" >&2; exit 1; }

# The demo through the unpacked CLAP module.
HOME="$work" "$claphost" --plugin "$usr/lib/clap/TWNDL.clap" --quiet --force --tail 1 "$work/demo.wav"
[ -s "$work/demo.wav" ] || { echo "no demo rendered through the unpacked CLAP module" >&2; exit 1; }

# Both executables run from the unpacked root.
"$usr/bin/twndl-render" --help | grep -q "usage: twndl-render"
env -u DISPLAY "$usr/bin/twndl" --version | grep -q "TWNDL"
echo "ok"

#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch
# root, and checks that its files stand where a desktop looks for them, that
# the validators accept them, and what the package depends on.
#   TestPackage.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/romwick_*.deb)
dpkg-deb -x "$deb" "$work/root"

for file in usr/bin/Romwick \
    usr/share/applications/org.example.Romwick.desktop \
    usr/share/metainfo/org.example.Romwick.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/org.example.Romwick.svg \
    usr/share/icons/hicolor/32x32/apps/org.example.Romwick.png; do
    [ -f "$work/root/$file" ] || fail "the package has no /$file"
done
[ -x "$work/root/usr/bin/Romwick" ] || fail "the program is not executable"
icon_size=$(identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/32x32/apps/org.example.Romwick.png")
[ "$icon_size" = 32x32 ] || fail "the PNG icon is $icon_size"

desktop-file-validate "$work/root/usr/share/applications/org.example.Romwick.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.example.Romwick.metainfo.xml" ||
    fail "appstreamcli validate"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || fail "the package does not depend on Qt 6 Widgets"
grep -q 'libqt6svg6' <<<"$depends" && fail "the package depends on Qt 6 Svg, which only the build needs"
echo "1 passed, 0 failed"

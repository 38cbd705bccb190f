#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch
# root, and checks that its files stand where a desktop looks for them, that
# the validators accept them, that the entry opens carts, and what the package
# depends on. The command-line program and both man pages come along.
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

for file in usr/bin/romwick usr/bin/romwick-cli \
    usr/share/man/man1/romwick.1.gz usr/share/man/man1/romwick-cli.1.gz \
    usr/share/applications/org.example.Romwick.desktop \
    usr/share/metainfo/org.example.Romwick.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/org.example.Romwick.svg \
    usr/share/icons/hicolor/32x32/apps/org.example.Romwick.png; do
    [ -f "$work/root/$file" ] || fail "the package has no /$file"
done
[ -x "$work/root/usr/bin/romwick" ] || fail "the program is not executable"
[ -x "$work/root/usr/bin/romwick-cli" ] || fail "the command-line program is not executable"
icons=$work/root/usr/share/icons/hicolor
icon_form=$(identify -format '%wx%h %k' "$icons/32x32/apps/org.example.Romwick.png")
read -r icon_size icon_colours <<<"$icon_form"
[ "$icon_size" = 32x32 ] || fail "the PNG icon is $icon_size"
[ "$icon_colours" -le 16 ] || fail "the PNG icon has $icon_colours colours"
# Letters drawn as paths look the same on every desktop, whatever its fonts.
grep -q '<text' "$icons/scalable/apps/org.example.Romwick.svg" && fail "the SVG icon has text"

desktop-file-validate "$work/root/usr/share/applications/org.example.Romwick.desktop" ||
    fail "desktop-file-validate"
entry=$work/root/usr/share/applications/org.example.Romwick.desktop
grep -qx 'Exec=romwick %f' "$entry" || fail "the entry does not start romwick with the file"
grep -qx 'MimeType=application/x-gameboy-rom;application/x-gameboy-color-rom;' "$entry" ||
    fail "the entry does not open both kinds of cart"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.example.Romwick.metainfo.xml" ||
    fail "appstreamcli validate"
metainfo=$work/root/usr/share/metainfo/org.example.Romwick.metainfo.xml
for provided in '<binary>romwick</binary>' '<mediatype>application/x-gameboy-rom</mediatype>' \
    '<mediatype>application/x-gameboy-color-rom</mediatype>'; do
    grep -qF "$provided" "$metainfo" || fail "the metainfo does not provide $provided"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || fail "the package does not depend on Qt 6 Widgets"
grep -q 'libqt6svg6' <<<"$depends" && fail "the package depends on Qt 6 Svg, which nothing of it needs"
echo "1 passed, 0 failed"

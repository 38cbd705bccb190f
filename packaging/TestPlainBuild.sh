#!/usr/bin/env bash
# Builds Romwick as a packager does, with Qt 6 and a compiler alone and no
# display, and installs it into a scratch prefix that must then hold the
# program, its desktop entry, its metainfo and its icons.
#   TestPlainBuild.sh [SOURCE_DIR]
set -euo pipefail
source=$(realpath "${1:-$(dirname "$0")/..}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

env -u DISPLAY -u WAYLAND_DISPLAY cmake -S "$source" -B "$work/build" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "the plain configure"; }
env -u DISPLAY -u WAYLAND_DISPLAY cmake --build "$work/build" --parallel "$(nproc)" \
    >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "the plain build"; }
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null || fail "the install"

for file in bin/romwick \
    share/applications/org.example.Romwick.desktop \
    share/metainfo/org.example.Romwick.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.example.Romwick.svg \
    share/icons/hicolor/32x32/apps/org.example.Romwick.png; do
    [ -f "$work/prefix/$file" ] || fail "the install has no $file"
done
[ -x "$work/prefix/bin/romwick" ] || fail "the installed program is not executable"
echo "1 passed, 0 failed"

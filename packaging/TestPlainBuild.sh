#!/usr/bin/env bash
# Builds Romwick as packagers do, with no display, and installs each build
# into a scratch prefix: with the window (Qt 6 and a compiler alone), which must
# install both programs, their man pages, the desktop entry, the metainfo and
# the icons; and with the window off on a machine without Qt (CMake told not to
# find it), which must install the command-line program and its man page alone.
#   TestPlainBuild.sh [SOURCE_DIR]
set -euo pipefail
source=$(realpath "${1:-$(dirname "$0")/..}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# plain_build NAME CMAKE_OPTION...: configures, builds and installs into $work/NAME.
plain_build() {
    local name=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY cmake -S "$source" -B "$work/$name/build" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DBUILD_TESTING=OFF "$@" \
        >"$work/$name.configure.log" 2>&1 ||
        { cat "$work/$name.configure.log"; fail "the $name configure"; }
    env -u DISPLAY -u WAYLAND_DISPLAY cmake --build "$work/$name/build" --parallel "$(nproc)" \
        >"$work/$name.build.log" 2>&1 || { tail -n 40 "$work/$name.build.log"; fail "the $name build"; }
    cmake --install "$work/$name/build" --prefix "$work/$name/prefix" >/dev/null ||
        fail "the $name install"
}

plain_build window
for file in bin/romwick bin/romwick-cli \
    share/man/man1/romwick.1.gz share/man/man1/romwick-cli.1.gz \
    share/applications/org.example.Romwick.desktop \
    share/metainfo/org.example.Romwick.metainfo.xml \
    share/icons/hicolor/scalable/apps/org.example.Romwick.svg \
    share/icons/hicolor/32x32/apps/org.example.Romwick.png; do
    [ -f "$work/window/prefix/$file" ] || fail "the install has no $file"
done
for program in romwick romwick-cli; do
    [ -x "$work/window/prefix/bin/$program" ] || fail "the installed $program is not executable"
done

plain_build no-window -DROMWICK_WINDOWS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
installed=$(cd "$work/no-window/prefix" && find . -type f | sort)
expected=$(printf '%s\n' ./bin/romwick-cli ./share/man/man1/romwick-cli.1.gz)
[ "$installed" = "$expected" ] || fail "the install without the window holds: $installed"
"$work/no-window/prefix/bin/romwick-cli" --version >/dev/null ||
    fail "the installed romwick-cli does not run"
ldd "$work/no-window/prefix/bin/romwick-cli" | grep -qi qt && fail "romwick-cli links Qt"
echo "2 passed, 0 failed"

#!/usr/bin/env bash
# Saves a picture of the report window, the header's window, on a cart with
# several findings (no boot logo, wrong check values, a file longer than its
# ROM size says), taken under Xvfb.
#   ReportScreenshot.sh ROMWICK E2ECART OUT.png [SCALE]
# SCALE is Qt's scale factor (1 when not given); the screen grows with it, so
# that the window is seen as on a screen of that density.
set -euo pipefail
romwick=$(realpath "$1")
e2e_cart=$2
out=$3
scale=${4:-1}
work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
wait_for() { # wait_for DESCRIPTION COMMAND...
    local what=$1
    shift
    for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
    fail "timed out waiting for $what"
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "$((1280 * scale))x$((800 * scale))x24" -nolisten tcp -noreset \
    >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM

"$e2e_cart" make "$work/several findings.gb" 40000
QT_SCALE_FACTOR=$scale "$romwick" "$work/several findings.gb" &
app=$!
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
shown() { [ -n "$(window_named "$1")" ]; }
wait_for "the main window" shown '^Romwick$'
xdotool windowfocus --sync "$(window_named '^Romwick$')" key ctrl+r
wait_for "the report window" shown '^Romwick : Report$'
# Painted once it has been laid out.
sleep 1
import -window "$(window_named '^Romwick : Report$')" "$out"

#!/usr/bin/env bash
# Drives the real program in a real X window under Xvfb, as a user would:
# load a cart through the open dialog, retitle it, save it through the save
# dialog, then make an action fail and carry on after the error box; check the
# window's class against the desktop entry; then open a cart from the command line,
# cancel a long load, and leave the info window and the program by the keyboard; and read the app id that the program gives a Wayland compositor.
#   RomwickE2E.sh ROMWICK E2ECART DESKTOP_ENTRY SLOW_DISK
# SLOW_DISK is a library that, preloaded, makes reads of one file slow.
# With ROMWICK_SCREENSHOT set, the main window after the load is saved there as a PNG.
set -euo pipefail
romwick=$(realpath "$1")
e2e_cart=$2
desktop_entry=$3
slow_disk=$(realpath "$4")
work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    [ -n "${weston:-}" ] && kill "$weston" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    import -window root "$work/failure.png" 2>/dev/null && cp "$work/failure.png" "${TMPDIR:-/tmp}/romwick-e2e-failure.png"
    exit 1
}

# Xvfb picks a free display and writes its number to fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM

visible_romwick_windows() { xdotool search --onlyvisible --name '^Romwick$' 2>/dev/null || true; }
romwick_windows_are() { [ "$(visible_romwick_windows | wc -l)" -eq "$1" ]; }
wait_for() { # wait_for DESCRIPTION COMMAND...
    local what=$1
    shift
    # Generous: a sanitized build on a busy machine is slow to answer.
    for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
    fail "timed out waiting for $what"
}
new_window_named() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
no_window_named() { ! new_window_named "$1"; }
has_size() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq "$2" ]; }
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; }
# Clicks an edit, selects its text and types over it.
type_into() {
    click "$1" "$2"
    xdotool key ctrl+a
    xdotool type --delay 10 "$3"
}
read_edit() {
    click "$1" "$2"
    xdotool key ctrl+a ctrl+c
    sleep 0.2
    xclip -o -selection clipboard
}
# Types a path into the file dialog that has the given title, then confirms it.
answer_dialog() {
    wait_for "the $1 dialog" new_window_named "^$1"
    local dialog
    dialog=$(xdotool search --onlyvisible --name "^$1" | head -1)
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 10 "$2"
    xdotool key Return
    wait_for "the $1 dialog to close" no_window_named "^$1"
    # Without a window manager the name completer's list can stay up; a click clears it.
    click 500 300
}

"$e2e_cart" make "$work/source cart.gb" 1048576
"$romwick" &
app=$!
wait_for "the main window" romwick_windows_are 1
main=$(visible_romwick_windows | head -1)

# Load, retitle and save.
click 45 52
answer_dialog Open "$work/source cart.gb"
if [ -n "${ROMWICK_SCREENSHOT:-}" ]; then
    import -window "$main" "$ROMWICK_SCREENSHOT"
fi
[ "$(read_edit 300 98)" = "ROMWICK TEST" ] || fail "the loaded title is not shown"
type_into 280 98 "E2E TITLE"
click 45 84
answer_dialog Save "$work/saved.gb"
wait_for "the saved cart" has_size "$work/saved.gb" 1048576
"$e2e_cart" check "$work/source cart.gb" "$work/saved.gb" "E2E TITLE" 128 || fail "the saved cart is wrong"

# A type that is no number: one error box, and the program goes on after "OK".
type_into 220 122 "abc"
click 392 160
wait_for "the error box" romwick_windows_are 2
box=$(visible_romwick_windows | grep -vx "$main" | head -1)
if command -v tesseract >/dev/null; then
    import -window "$box" "$work/box.png"
    convert "$work/box.png" -resize 300% "$work/box-large.png"
    tesseract "$work/box-large.png" - 2>/dev/null | grep -q "is not a valid integer value\." ||
        fail "the error box does not show the conversion failure"
fi
xdotool windowfocus --sync "$box"
xdotool key Return
wait_for "the error box to close" romwick_windows_are 1

type_into 220 122 "0"
click 45 84
answer_dialog Save "$work/again.gb"
wait_for "the second saved cart" has_size "$work/again.gb" 1048576
"$e2e_cart" check "$work/source cart.gb" "$work/again.gb" "E2E TITLE" 0 || fail "the second saved cart is wrong"
kill -0 "$app" || fail "the program has gone"

# The desktop finds the running program's entry by the window's class.
wm_class=$(xprop -id "$main" WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
grep -q ", \"$startup_class\"\$" <<<"$wm_class" ||
    fail "the window's class is $wm_class, the desktop entry's StartupWMClass $startup_class"
kill "$app"
wait "$app" 2>/dev/null || true
wait_for "the window to close" romwick_windows_are 0

# Opened from the command line, with a path relative to the caller's folder; on
# a disk that reads large.gb slowly (a sanitized program lets it come first).
(cd "$work" && LD_PRELOAD="$slow_disk" ROMWICK_SLOW_FILE="$work/large.gb" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    exec "$romwick" "source cart.gb") &
app=$!
wait_for "the main window with the cart" romwick_windows_are 1
main=$(visible_romwick_windows | head -1)
[ "$(read_edit 300 98)" = "ROMWICK TEST" ] || fail "the title of the cart from the command line is not shown"
[ "$(read_edit 300 74)" = "$work/source cart.gb" ] || fail "the cart's path is not shown in full"

# A long load shows its progress, keeps the window answering, and Cancel keeps
# the cart that was loaded before. A sparse cart would not do: its holes are
# not read.
"$e2e_cart" make "$work/large.gb" $((64 << 20))
files_before=$(ls -a "$work")
click 45 52
answer_dialog Open "$work/large.gb"
wait_for "the progress dialog" romwick_windows_are 2
progress=$(visible_romwick_windows | grep -vx "$main" | head -1)
import -window "$progress" "$work/progress-1.png"
sleep 0.5
import -window "$progress" "$work/progress-2.png"
differing=$(compare -metric AE "$work/progress-1.png" "$work/progress-2.png" null: 2>&1 || true)
[ "${differing%% *}" != 0 ] || fail "the progress dialog does not move on"
rm "$work"/progress-*.png
xdotool windowfocus --sync "$progress"
xdotool key Escape
wait_for "the progress dialog to close" romwick_windows_are 1
kill -0 "$app" || fail "the program has gone after Cancel"
[ "$(read_edit 300 74)" = "$work/source cart.gb" ] || fail "Cancel did not keep the previous cart's path"
[ "$(read_edit 300 98)" = "ROMWICK TEST" ] || fail "Cancel did not keep the previous cart's title"
[ "$(ls -a "$work")" = "$files_before" ] || fail "the cancelled load left files behind"

# The info window by the keyboard alone: F1 opens it, Escape closes it, and
# Ctrl+Q in it closes the program.
info_key() { # info_key KEY: presses KEY in the info window
    xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Romwick : Info$' | head -1)"
    xdotool key "$1"
}
xdotool windowfocus --sync "$main"
xdotool key F1
wait_for "the info window" new_window_named '^Romwick : Info$'
info_key Escape
wait_for "the info window to close" no_window_named '^Romwick : Info$'
xdotool windowfocus --sync "$main"
xdotool key F1
wait_for "the info window again" new_window_named '^Romwick : Info$'
info_key ctrl+q
program_ended() { ! kill -0 "$app" 2>/dev/null; }
wait_for "Ctrl+Q in the info window to end the program" program_ended

# On Wayland the window's app id is the desktop entry's id, read from what the
# program tells a headless weston.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=romwick-e2e --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
wait_for "weston" test -S "$XDG_RUNTIME_DIR/romwick-e2e"
WAYLAND_DISPLAY=romwick-e2e QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$romwick" 2>"$work/wayland.log" &
app=$!
app_id_sent() { grep -q 'set_app_id(' "$work/wayland.log"; }
wait_for "the app id" app_id_sent
entry_id=$(basename "$desktop_entry" .desktop)
app_id=$(sed -n 's/.*set_app_id("\(.*\)").*/\1/p' "$work/wayland.log" | head -1)
[ "$app_id" = "$entry_id" ] || fail "the app id is '$app_id', the desktop entry's id '$entry_id'"
echo "1 passed, 0 failed"

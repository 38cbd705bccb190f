#!/usr/bin/env bash
# Runs the real program with the real screen reader, Orca, under Xvfb and
# openbox, with a private session bus, the AT-SPI services and speech-dispatcher
# speaking through its dummy module. Drives both with keys and reads what Orca
# decided to say from the "SPEECH OUTPUT" lines of its debug file.
#   OrcaE2E.sh ROMWICK
# Exits with 77 (a skip) and the reason when Orca cannot run here.
set -euo pipefail
romwick=$1
skip() {
    echo "SKIP: $*"
    exit 77
}
for tool in orca speech-dispatcher openbox Xvfb xdotool dbus-daemon python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
for service in /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd; do
    [ -x "$service" ] || skip "$service is not installed"
done
# Orca refuses to start while another Orca of the same user runs, and its
# --replace would kill that one: a private process namespace keeps it alone.
in_own_pids=()
if unshare --pid --fork --mount-proc true 2>/dev/null; then
    in_own_pids=(unshare --pid --fork --mount-proc)
elif pgrep -u "$(id -u)" -x orca >/dev/null; then
    skip "another Orca runs for this user, and no private process namespace can be made"
fi

# shellcheck source=AccessibilitySession.sh
. "$(dirname "$0")/AccessibilitySession.sh"
work=$(mktemp -d)
started=()
cleanup() {
    # Orca is the first process of its own namespace, which a TERM from outside does not end.
    [ -z "${orca_pid:-}" ] || kill -KILL "$orca_pid" 2>/dev/null || true
    end_started
}
trap cleanup EXIT
trap 'exit 1' INT TERM
log="$work/orca.log"
# What Orca spoke, a line each: "SPEECH OUTPUT: 'TEXT'" with the voice after it.
spoken() {
    grep -o "SPEECH OUTPUT: '.*" "$log" 2>/dev/null |
        sed -E "s/^SPEECH OUTPUT: '//; s/'(\{.*\})?$//" || true
}
fail() {
    echo "FAIL: $*" >&2
    echo "--- what Orca said:" >&2
    spoken >&2
    cp "$log" "${TMPDIR:-/tmp}/romwick-orca-failure.log" 2>/dev/null || true
    import -window root "$work/failure.png" 2>/dev/null &&
        cp "$work/failure.png" "${TMPDIR:-/tmp}/romwick-orca-failure.png"
    exit 1
}
wait_tenths=200
# Lines Orca spoke from line FROM (1-based) on.
spoken_from() { spoken | tail -n "+$1"; }
said() { spoken_from "$1" | grep -qxF -- "$2"; }
said_count() { spoken | wc -l; }
expect_said() { # expect_said FROM TEXT WHEN: waits for Orca to say TEXT as a line of its own
    local from=$1 text=$2 when=$3
    for _ in $(seq 100); do said "$from" "$text" && return 0; sleep 0.2; done
    fail "Orca did not say \"$text\" $when"
}
# Waits until Orca has said nothing new for a second.
settle() {
    local before=-1 now
    for _ in $(seq 40); do
        now=$(said_count)
        [ "$now" = "$before" ] && return 0
        before=$now
        sleep 1
    done
}

# Carts with a right boot logo, title and complement, and a global checksum
# left at zero (a warning); and with a complement one off (will not start).
python3 - "$work" <<'EOF'
import sys
logo = bytes.fromhex("CEED6666CC0D000B03730083000C000D0008111F8889000E"
                     "DCCC6EE6DDDDD999BBBB67636E0EECCCDDDC999FBBB9333E")
def cart(title, complement_off):
    data = bytearray(32768)
    data[0x104:0x104 + len(logo)] = logo
    data[0x134:0x134 + len(title)] = title
    data[0x14D] = (0 - sum(data[0x134:0x14D]) - 25 + complement_off) % 256
    return data
with open(sys.argv[1] + "/warning.gb", "wb") as f:
    f.write(cart(b"ORCA CHECK", 0))
with open(sys.argv[1] + "/broken.gb", "wb") as f:
    f.write(cart(b"ORCA BROKEN", 1))
EOF

start_x_server
# Everything the services and Orca keep goes in here, not in the user's folders.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/speech-dispatcher" "$work/orca"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Speech goes to the dummy module, which needs no sound card.
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'EOF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
EOF
# Orca writes its debug file in blocks; this makes it write each line at once.
# Without echoing each key it keeps up with the keys sent.
cat >"$work/orca/orca-customizations.py" <<'EOF'
from orca import debug, settings
if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)
settings.enableKeyEcho = False
EOF

start_accessibility_buses
# Orca follows the active window, which takes a window manager to have.
openbox --sm-disable >&5 2>&1 &
started+=($!)
wm_is_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for "the window manager" wm_is_up

"${in_own_pids[@]}" orca --user-prefs "$work/orca" --debug-file "$log" >&5 2>&1 &
started+=($!)
orca_pid=$!
if [ ${#in_own_pids[@]} -gt 0 ]; then
    orca_started() { pgrep -P "${started[-1]}" >/dev/null; }
    wait_for "Orca" orca_started
    orca_pid=$(pgrep -P "${started[-1]}")
fi
orca_is_up() { grep -qs "SPEECH OUTPUT: '.*Screen reader on" "$log"; }
for _ in $(seq 150); do orca_is_up && break; sleep 0.2; done
orca_is_up || fail "Orca did not start: $(tail -3 "$work/services.log" | tr '\n' ' ')"

QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$romwick" "$work/warning.gb" >&5 2>&1 &
app=$!
started+=("$app")
romwick_window() { xdotool search --onlyvisible --name '^Romwick$' 2>/dev/null | head -1; }
main_is_shown() { [ -n "$(romwick_window)" ]; }
wait_for "the main window" main_is_shown
xdotool windowactivate --sync "$(romwick_window)" 2>/dev/null || true
expect_said 1 "Load Cart push button." "when the window opened"
settle

# Tab once around: each field by its caption, its whole value, once.
cycle=$(($(said_count) + 1))
for _ in $(seq 10); do
    xdotool key Tab
    sleep 0.4
done
expect_said "$cycle" "Load Cart push button." "when Tab came round again"
settle
# Orca speaks a field as lines of its own: the caption and role, the value with
# its selection, then the description; joined here with "|".
cycle_speech=$(spoken_from "$cycle" | tr '\n' '|')
complement=$(python3 -c "print((0 - sum(b'ORCA CHECK') - 25) % 256)")
fields=("Cart Name : text.|ORCA CHECK selected.|"
        "Filename : text.|$work/warning.gb selected.|"
        "Checksum : text.|0 selected.|"
        "Cart Type : text.|0 selected.|(128 = CGB)|"
        "SGB Type text.|0 selected.|(3 = SGB, 0 = GB)|"
        "Complement : text.|$complement selected.|")
times() { grep -oF -- "$1" <<<"$cycle_speech" | wc -l; }
for field in "${fields[@]}"; do
    [ "$(times "$field")" = 1 ] || fail "Tab once around: \"$field\" was said $(times "$field") times, not once"
done
for value in "ORCA CHECK" "$work/warning.gb" "$complement"; do
    [ "$(times "$value")" = 1 ] || fail "Tab once around: the value \"$value\" was said $(times "$value") times, not once"
done
! grep -qF "unselected" <<<"$cycle_speech" || fail "Tab once around: Orca said a text was unselected"
echo "$(date +%T) PASS Tab once around reads each field's caption and whole value once"

# Asking for the verdict: Orca's status bar key (Insert+KP_Enter twice).
asked=$(($(said_count) + 1))
xdotool key Insert+KP_Enter Insert+KP_Enter
expect_said "$asked" "Starts on the console, with warnings statusbar." "when asked for the status bar"
echo "$(date +%T) PASS the verdict is there when asked for"
settle

# Calc: Tab from "Load Cart" to "Calc" and press it.
for _ in $(seq 5); do
    xdotool key Tab
    sleep 0.3
done
expect_said "$asked" "Calc push button." "on the way to Calc"
settle
calc=$(($(said_count) + 1))
xdotool key space
expect_said "$calc" "Starts on the console." "after Calc"
settle
# Calc again leaves the verdict as it was: nothing more to say of it.
again=$(($(said_count) + 1))
xdotool key space
sleep 2
settle
! spoken_from "$again" | grep -qF "Starts on the console" ||
    fail "an unchanged verdict was said again: $(spoken_from "$again" | tr '\n' '|')"
echo "$(date +%T) PASS Calc speaks the new verdict once, and an unchanged one not again"

# Load a cart that will not start, through the open dialog.
load=$(($(said_count) + 1))
xdotool key ctrl+o
dialog_is_shown() { xdotool search --onlyvisible --name '^Open' >/dev/null 2>&1; }
wait_for "the Open dialog" dialog_is_shown
sleep 1
# Typed as a person types: the dialog sends a flood of events for each key,
# and Orca drops events while its queue is over a hundred long.
xdotool type --delay 150 "$work/broken.gb"
settle
xdotool key Return
wait_for "the Open dialog to close" eval '! dialog_is_shown'
# Openbox gives the focus back to no window when the dialog closes.
xdotool windowactivate --sync "$(romwick_window)" 2>/dev/null || true
expect_said "$load" "Will not start on the console." "after loading a cart with a wrong complement"
echo "$(date +%T) PASS loading a broken cart speaks its verdict"
kill -0 "$app" || fail "the program has gone"

# The report window, the header's: Ctrl+R, then Tab once around from the verdict.
# The open dialog's list of names can outlive it, holding the keys: Escape ends it.
xdotool key Escape
sleep 0.5
xdotool windowactivate --sync "$(romwick_window)" 2>/dev/null || true
xdotool key ctrl+r
report_window() { xdotool search --onlyvisible --name '^Romwick : Report$' 2>/dev/null | head -1; }
report_is_shown() { [ -n "$(report_window)" ]; }
wait_for "the report window" report_is_shown
xdotool windowactivate --sync "$(report_window)" 2>/dev/null || true
# Orca names the window, as a frame or not, then the verdict, which has the focus.
expect_said "$load" "Will not start on the console label." "when the report window opened"
settle
round=$(($(said_count) + 1))
for _ in $(seq 60); do
    xdotool key Tab
    sleep 0.4
    said "$round" "Copy push button." && break
done
expect_said "$round" "Copy push button." "at the end of a Tab round through the report window"
settle
round_speech=$(spoken_from "$round" | tr '\n' '|')
broken=$(python3 -c "c = (0 - sum(b'ORCA BROKEN') - 24) % 256; print(f'{c} (\${c:02X})')")
header_fields=("Title: read only text.|ORCA BROKEN selected.|"
    "Manufacturer code: read only text.|"
    "Cart type: read only text.|0 (\$00) selected.|"
    "New licensee: editable combo box.|unknown (\$00 \$00)|"
    "SGB type: read only text.|0 (\$00) selected.|"
    "Mapper: combo box.|ROM ONLY (\$00)|"
    "ROM size: combo box.|32 KiB, 2 banks (\$00)|"
    "RAM size: combo box.|none (\$00)|"
    "Destination: combo box.|Japan (and possibly overseas) (\$00)|"
    "Old licensee: combo box.|None (\$00)|"
    "Version: 0 spin button.|"
    "Header complement: read only text.|$broken selected.|"
    "Global checksum: read only text.|0 (\$0000) selected.|")
round_times() { grep -oF -- "$1" <<<"$round_speech" | wc -l; }
for field in "${header_fields[@]}"; do
    [ "$(round_times "$field")" = 1 ] ||
        fail "Tab round through the report window: \"$field\" was said $(round_times "$field") times, not once"
done
! grep -qF "unselected" <<<"$round_speech" || fail "Tab round through the report window: Orca said a text was unselected"
echo "$(date +%T) PASS a Tab round through the report window reads each field's caption and whole value once"

# "Mend all", two Shift+Tabs back from Copy: its result is heard through the verdict.
back=$(($(said_count) + 1))
for _ in 1 2; do
    xdotool key shift+Tab
    sleep 0.4
done
expect_said "$back" "Mend all push button." "on the way back to Mend all"
settle
mended=$(($(said_count) + 1))
xdotool key space
expect_said "$mended" "Starts on the console." "after Mend all"
echo "$(date +%T) PASS Mend all's result is said through the verdict"
kill -0 "$app" || fail "the program has gone"

#!/usr/bin/env bash
# Runs the real program under Xvfb with a private session bus and the AT-SPI
# services, and lets the checker read and drive it as a screen reader does.
#   AccessibilityE2E.sh ROMWICK CHECKER [CHECKER OPTIONS...]
# "--dump" as a checker option prints the accessible tree as well.
set -euo pipefail
romwick=$1
checker=$2
shift 2
work=$(mktemp -d)
started=()
cleanup() {
    # Newest first: the program goes before the buses it talks to. The bus
    # launcher ends the accessibility bus it started itself.
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill "${started[i]}" 2>/dev/null || true
        wait "${started[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
    echo "FAIL: $*" >&2
    import -window root "$work/failure.png" 2>/dev/null &&
        cp "$work/failure.png" "${TMPDIR:-/tmp}/romwick-accessibility-failure.png"
    exit 1
}
wait_for() { # wait_for DESCRIPTION COMMAND...: polls for up to 10 s
    local what=$1
    shift
    for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    cat "$work/services.log" >&2
    fail "timed out waiting for $what"
}
non_empty() { [ -s "$1" ]; }
# Asks a bus whether a name has an owner, without starting the service behind it.
owned() { # owned BUS-OPTION NAME
    dbus-send "$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$2" | grep -q 'boolean true'
}

# Xvfb picks a free display and writes its number to fd 3.
exec 3>"$work/display"
# The services' own chatter goes to a log, shown when one of them does not come up.
exec 5>"$work/services.log"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >&5 2>&1 &
started+=($!)
wait_for "the X server" non_empty "$work/display"
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset QT_QPA_PLATFORM
# With this set, Qt joins the bus it names and never registers its tree there.
unset AT_SPI_BUS_ADDRESS
# The services' sockets go in here, not in the user's own folders.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

dbus-daemon --session --nofork --print-address=4 4>"$work/bus" 2>&5 &
started+=($!)
wait_for "the session bus" non_empty "$work/bus"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

/usr/libexec/at-spi-bus-launcher --launch-immediately >&5 2>&1 &
started+=($!)
wait_for "the accessibility bus launcher" owned --session org.a11y.Bus
a11y_bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress | tr -d ' ')
/usr/libexec/at-spi2-registryd >&5 2>&1 &
started+=($!)
wait_for "the accessibility registry" owned "--bus=$a11y_bus" org.a11y.atspi.Registry

QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$romwick" &
app=$!
started+=("$app")
romwick_window() { xdotool search --onlyvisible --name '^Romwick$' 2>/dev/null | head -1; }
main_is_shown() { [ -n "$(romwick_window)" ]; }
wait_for "the main window" main_is_shown
# Without a window manager nothing has the keyboard focus until it is given.
xdotool windowfocus --sync "$(romwick_window)"

# Debian's own Python: pyatspi is not in any other.
/usr/bin/python3 "$checker" --pid "$app" "$@" || fail "the accessibility checks above failed"
kill -0 "$app" || fail "the program has gone"

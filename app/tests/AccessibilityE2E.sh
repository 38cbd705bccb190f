#!/usr/bin/env bash
# Runs the real program under Xvfb with a private session bus and the AT-SPI
# services, and lets the checker read and drive it as a screen reader does.
#   AccessibilityE2E.sh ROMWICK CHECKER [CHECKER OPTIONS...]
# "--dump" as a checker option prints the accessible tree as well.
set -euo pipefail
romwick=$1
checker=$2
shift 2
# shellcheck source=AccessibilitySession.sh
. "$(dirname "$0")/AccessibilitySession.sh"
work=$(mktemp -d)
started=()
trap end_started EXIT
trap 'exit 1' INT TERM
fail() {
    echo "FAIL: $*" >&2
    import -window root "$work/failure.png" 2>/dev/null &&
        cp "$work/failure.png" "${TMPDIR:-/tmp}/romwick-accessibility-failure.png"
    exit 1
}
start_x_server
# The services' sockets go in here, not in the user's own folders.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_accessibility_buses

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

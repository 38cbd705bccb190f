# Sourced by the end-to-end tests that read the program as a screen reader
# does: an X server and the buses that AT-SPI needs, private to the test.
# The caller sets work (a scratch folder), started (an array: the processes
# to end, newest last) and fail (prints why and exits), and may set
# wait_tenths (how long wait_for polls, in tenths of a second; 100).

# Ends what was started, newest first: the program goes before the buses it
# talks to. The bus launcher ends the accessibility bus it started itself.
end_started() {
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill "${started[i]}" 2>/dev/null || true
        wait "${started[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}

wait_for() { # wait_for DESCRIPTION COMMAND...: polls until COMMAND succeeds
    local what=$1
    shift
    for _ in $(seq "${wait_tenths:-100}"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    cat "$work/services.log" >&2
    fail "timed out waiting for $what"
}
non_empty() { [ -s "$1" ]; }
# Asks a bus whether a name has an owner, without starting the service behind it.
owned() { # owned BUS-OPTION NAME
    dbus-send "$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$2" | grep -q 'boolean true'
}

# Starts Xvfb on a display it picks itself and exports DISPLAY; the services'
# own chatter goes to $work/services.log, shown when one of them does not come up.
start_x_server() {
    exec 3>"$work/display"
    exec 5>"$work/services.log"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >&5 2>&1 &
    started+=($!)
    wait_for "the X server" non_empty "$work/display"
    DISPLAY=":$(cat "$work/display")"
    export DISPLAY
    unset QT_QPA_PLATFORM
    # With this set, Qt joins the bus it names and never registers its tree there.
    unset AT_SPI_BUS_ADDRESS
}

# Starts a session bus, the accessibility bus and its registry; sets a11y_bus.
start_accessibility_buses() {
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
}

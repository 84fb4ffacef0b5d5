# Sourced by the end-to-end scripts that run the plug-in under a JACK server of their own.
# They keep their logs in "$work"/*.log and talk to the timebase master (tavro_jack_timebase)
# through file descriptors 7 (its commands) and 8 (its answers).

# Stops one process by its id: politely, then for sure.
stop_process() {
    local pid="$1" tries
    kill "$pid" 2> /dev/null || true
    for (( tries = 40; tries > 0; tries-- )); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
}

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        echo "--- $(basename "$log")" >&2
        tail -n 20 "$log" >&2 || true
    done
    exit 1
}

# wait_until <seconds> <command...>: polls the command every 50 ms until it succeeds.
wait_until() {
    local deadline=$(( SECONDS + $1 ))
    shift
    until "$@" > /dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

port_exists() { jack_lsp | grep -qx "$1"; }
process_ended() { ! kill -0 "$1" 2> /dev/null; }

# The end of a run: the timebase master (its process id given), while its commands are still
# open ($transport_open is 1), is told to give up its role by the end of its input; then every
# process in $pids is stopped, the last started first, and $work removed.
stop_test_processes() { # timebase master's process id
    if [ "$transport_open" -eq 1 ]; then
        exec 7>&-
        transport_open=0
        wait_until 2 process_ended "$1" || true
    fi
    local i
    for (( i=${#pids[@]}-1; i>=0; i-- )); do
        stop_process "${pids[$i]}"
    done
    rm -rf "$work"
}

# Each command waits for the master's "ok", so that a tempo change has reached JACK.
transport() {
    echo "$*" >&7
    local reply
    read -r -t 5 reply <&8 && [ "$reply" = ok ] || fail "the timebase master did not take: $*"
}

# Waits until the rolling transport has reached a frame: JACK's cycles, and so the transport,
# fall behind the wall clock on a busy machine, so a test that slept for the time its frames
# take would stop the transport short of them.
transport_reaches() { # frame
    echo "wait $1" >&7
    local reply
    read -r -t 60 reply <&8 && [ "$reply" = ok ] || fail "the transport did not reach frame $1"
}

# Whether a capture client has recorded the transport's stop: the plug-in answers a stop in the
# cycle that stops it, which the capture records with the stop.
capture_saw_stop() { grep -q '^stopped ' "$1"; }

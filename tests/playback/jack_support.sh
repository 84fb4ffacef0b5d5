# Sourced by the end-to-end scripts that run the plug-in under a JACK server of their own.
# They keep their logs in "$work"/*.log and talk to the timebase master (tavro_jack_timebase)
# through file descriptors 7 (its commands) and 8 (its answers). The scripts set $rate (the
# server's sample rate) and $uri (the plug-in's) before they start processes.

# A run of its own, begun before anything else: the scratch folder $work, a JACK server name no
# other run uses, the folder of the plug-in's bundle where hosts look for it, and the clean-up at
# exit of every process the run records in $pids.
prepare_jack_run() { # <part of the server name> <LV2 bundle folder>
    work="$(mktemp -d)"
    export JACK_DEFAULT_SERVER="tavro-$1-$$-${RANDOM}"
    export JACK_NO_START_SERVER=1
    LV2_PATH="$(cd "$(dirname "$2")" && pwd)" # hosts need it absolute
    export LV2_PATH
    pids=()
    transport_pid=""
    transport_open=0
    trap '' PIPE # a write to a client that has gone must fail, not end this script before it cleans up
    trap stop_test_processes EXIT
}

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

# The end of a run: the timebase master, while its commands are still open ($transport_open is
# 1), is told to give up its role by the end of its input; then every process in $pids is
# stopped, the last started first, and $work removed.
stop_test_processes() {
    if [ "$transport_open" -eq 1 ]; then
        exec 7>&-
        transport_open=0
        wait_until 2 process_ended "$transport_pid" || true
    fi
    local i
    for (( i=${#pids[@]}-1; i>=0; i-- )); do
        stop_process "${pids[$i]}"
    done
    rm -rf "$work"
}

# A server on the dummy driver, run synchronously, so that a client late under load delays the
# cycle instead of losing it.
start_jack_server() { # <frames per cycle>
    jackd --no-realtime --sync --timeout 5000 -d dummy -r "$rate" -p "$1" > "$work/jackd.log" 2>&1 &
    pids+=($!)
    wait_until 10 jack_lsp || fail "JACK server $JACK_DEFAULT_SERVER did not start"
}

# The timebase master, its commands and answers on file descriptors 7 and 8.
start_timebase_master() { # <tavro_jack_timebase>
    mkfifo "$work/transport.in" "$work/transport.out"
    "$1" timebase < "$work/transport.in" > "$work/transport.out" 2> "$work/transport.log" &
    transport_pid=$!
    pids+=($transport_pid)
    exec 7> "$work/transport.in" 8< "$work/transport.out"
    transport_open=1
}

# The JACK client "keys" that plays a schedule of key messages ("<transport frame> <bytes>...").
start_key_player() { # <tavro_jack_key_player> <schedule>
    "$1" keys "$2" 2> "$work/keys.log" &
    pids+=($!)
    wait_until 10 port_exists "keys:output" || fail "the key player did not start"
}

# Per MIDI input mode, the plug-in in jalv as "tavro<mode>", loaded from a state of that mode that
# the state writer makes (what it prints goes to $work/phrase.txt), the keys into its input and
# the capture client "capture<mode>" recording its output into $work/capture<mode>.txt. Their
# process ids go to $jalv_pids and $capture_pids in the order of the modes.
start_instance_per_mode() { # <state writer> <capture client> <mode>...
    local write_state="$1" capture="$2" mode
    shift 2
    jalv_pids=()
    capture_pids=()
    for mode in "$@"; do
        "$write_state" "$uri" "$mode" "$work/state$mode" > "$work/phrase.txt" || fail "could not write the state of mode $mode"
        jalv -i -x -n "tavro$mode" -l "$work/state$mode" "$uri" < /dev/null > "$work/jalv$mode.log" 2>&1 &
        pids+=($!)
        jalv_pids+=($!)
        wait_until 20 port_exists "tavro$mode:out" || fail "jalv did not load $uri from $LV2_PATH"

        "$capture" "capture$mode" "$work/capture$mode.txt" 2> "$work/capture$mode.log" &
        pids+=($!)
        capture_pids+=($!)
        wait_until 10 port_exists "capture$mode:input" || fail "capture client $mode did not start"
        jack_connect "tavro$mode:out" "capture$mode:input" || fail "could not connect the output of mode $mode"
        jack_connect "keys:output" "tavro$mode:in" || fail "could not connect the keys to mode $mode"
    done
}

# Stops the transport and then, once each has recorded the stop, the capture clients of
# start_instance_per_mode: their captures are complete.
stop_transport_and_captures() { # <mode>...
    transport stop
    local mode pid
    for mode in "$@"; do
        wait_until 30 capture_saw_stop "$work/capture$mode.txt" || fail "capture client $mode did not see the transport stop"
    done
    for pid in "${capture_pids[@]}"; do
        stop_process "$pid"
    done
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

#!/usr/bin/env bash
# MIDI input end to end: four instances of the built LV2 plug-in in jalv, one per MIDI input
# mode (Off, Transpose, Follow scale, Play while held), each loaded from a state with that mode
# and a test phrase, under one JACK server of their own (dummy driver, synchronous, transport
# from the tests' own timebase master). A key player sends a region of four chord roots,
# A, F, G and E, one bar each, into every instance's MIDI input at transport frames, as a
# host's MIDI region would; a capture client per instance records what it sends, and the
# checker compares each with what its mode must make of the keys.
#
# Usage: jalv_midi_input.sh <LV2 bundle folder> <plug-in URI> <state writer> <key player>
#                           <capture client> <timebase master> <checker>
set -euo pipefail

bundle="$1"
uri="$2"
write_state="$3"
key_player="$4"
capture="$5"
timebase="$6"
checker="$7"

rate=48000
tempo=120
bar=$(( rate * 60 / tempo * 4 ))
roots=(45 41 43 40) # A2, F2, G2, E2
modes=(0 1 2 3)

work="$(mktemp -d)"
export JACK_DEFAULT_SERVER="tavro-input-$$-${RANDOM}"
export JACK_NO_START_SERVER=1
export LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)" # hosts need it absolute

pids=()
capture_pids=()
transport_pid=""
transport_open=0
trap '' PIPE # a write to a client that has gone must fail, not end this script before it cleans up

source "$(dirname "$0")/jack_support.sh"

trap 'stop_test_processes "$transport_pid"' EXIT

# Each root pressed at the start of its bar and released a tenth of a second before the next.
for i in "${!roots[@]}"; do
    echo "$(( i * bar )) 144 ${roots[$i]} 100"
    echo "$(( (i + 1) * bar - rate / 10 )) 128 ${roots[$i]} 0"
done > "$work/schedule.txt"

jackd --no-realtime --sync --timeout 5000 -d dummy -r "$rate" -p 256 > "$work/jackd.log" 2>&1 &
pids+=($!)
wait_until 10 jack_lsp || fail "JACK server $JACK_DEFAULT_SERVER did not start"

"$key_player" keys "$work/schedule.txt" 2> "$work/keys.log" &
pids+=($!)
wait_until 10 port_exists "keys:output" || fail "the key player did not start"

for mode in "${modes[@]}"; do
    "$write_state" "$uri" "$mode" "$work/state$mode" > "$work/phrase.txt" || fail "could not write the state of mode $mode"
    jalv -i -x -n "tavro$mode" -l "$work/state$mode" "$uri" < /dev/null > "$work/jalv$mode.log" 2>&1 &
    pids+=($!)
    wait_until 20 port_exists "tavro$mode:out" || fail "jalv did not load $uri from $LV2_PATH"

    "$capture" "capture$mode" "$work/capture$mode.txt" 2> "$work/capture$mode.log" &
    pids+=($!)
    capture_pids+=($!)
    wait_until 10 port_exists "capture$mode:input" || fail "capture client $mode did not start"
    jack_connect "tavro$mode:out" "capture$mode:input" || fail "could not connect the output of mode $mode"
    jack_connect "keys:output" "tavro$mode:in" || fail "could not connect the keys to mode $mode"
done

mkfifo "$work/transport.in" "$work/transport.out"
"$timebase" timebase < "$work/transport.in" > "$work/transport.out" 2> "$work/transport.log" &
transport_pid=$!
pids+=($transport_pid)
exec 7> "$work/transport.in" 8< "$work/transport.out"
transport_open=1

transport tempo "$tempo"
transport play
transport_reaches "$(( 4 * bar ))"
transport stop
for mode in "${modes[@]}"; do
    wait_until 30 capture_saw_stop "$work/capture$mode.txt" || fail "capture client $mode did not see the transport stop"
done

# A capture is complete once its client has stopped.
for pid in "${capture_pids[@]}"; do
    stop_process "$pid"
done
/usr/bin/python3 "$checker" "$work" "$rate" "$tempo"

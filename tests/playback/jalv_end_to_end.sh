#!/usr/bin/env bash
# Plays the built LV2 plug-in in jalv under a JACK server of its own (dummy driver, so no
# hardware and no other clients), with jack_transport as the timebase master, captures the
# plug-in's MIDI output with the transport frame of every message and hands the capture to
# the checker. The transport frame, not the wall clock, is the host's timeline: a late cycle
# of the dummy driver moves the transport, and the plug-in rightly follows it. The server runs
# synchronously, so that a client late under load delays the cycle instead of losing it.
#
# First phase: the host plays at one tempo, then stops. Second phase: the host plays at the
# slowest tempo the plug-in follows and stops while a note sounds, so that the stop has a
# note to end.
#
# Usage: jalv_end_to_end.sh <LV2 bundle folder> <plug-in URI> <phrase printer> <capture client> <checker>
set -euo pipefail

bundle="$1"
uri="$2"
print_phrase="$3"
capture="$4"
checker="$5"

rate=48000
first_tempo=150
second_tempo=20

work="$(mktemp -d)"
export JACK_DEFAULT_SERVER="tavro-e2e-$$-${RANDOM}"
export JACK_NO_START_SERVER=1
export LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)" # hosts need it absolute

pids=()
transport_open=0
trap '' PIPE # a write to a client that has gone must fail, not end this script before it cleans up

source "$(dirname "$0")/jack_support.sh"

stop_everything() {
    if [ "$transport_open" -eq 1 ]; then
        # jack_transport can hang when a signal interrupts its JACK calls: ask it to quit first.
        transport quit || true
        exec 7>&-
        transport_open=0
        wait_until 2 process_ended "${pids[3]}" || true
    fi
    local i
    for (( i=${#pids[@]}-1; i>=0; i-- )); do
        stop_process "${pids[$i]}"
    done
    rm -rf "$work"
}
trap stop_everything EXIT

# A message line reads: frame offset status note velocity (hex bytes). A note-on on the step
# grid has its whole gate (0.49 s at 20 BPM) ahead of it, time enough for the stop to arrive.
note_on_grid_sounds() {
    tail -n 1 "$work/capture.txt" | awk -v step="$(( rate * 60 / second_tempo / 4 ))" '
        $3 ~ /^9/ && $5 != "00" { r = ($1 + $2) % step; if (r <= 2 || r >= step - 2) found = 1 }
        END { exit ! found }'
}
transport() { echo "$*" >&7; }

"$print_phrase" > "$work/phrase.txt" || fail "could not print the default phrase"

jackd --no-realtime --sync --timeout 5000 -d dummy -r "$rate" -p 256 > "$work/jackd.log" 2>&1 &
pids+=($!)
wait_until 10 jack_lsp || fail "JACK server $JACK_DEFAULT_SERVER did not start"

jalv -i -x -n tavro "$uri" < /dev/null > "$work/jalv.log" 2>&1 &
pids+=($!)
wait_until 20 port_exists "tavro:out" || fail "jalv did not load $uri from $LV2_PATH"

"$capture" capture "$work/capture.txt" 2> "$work/capture.log" &
pids+=($!)
wait_until 10 port_exists "capture:input" || fail "the capture client did not start"
jack_connect "tavro:out" "capture:input" || fail "could not connect the plug-in's MIDI output"

mkfifo "$work/transport.in"
jack_transport < "$work/transport.in" > "$work/transport.log" 2>&1 &
pids+=($!)
exec 7> "$work/transport.in"
transport_open=1

transport master
transport tempo "$first_tempo"
transport play
sleep 3.5
transport stop
sleep 0.5

transport tempo "$second_tempo"
transport play
wait_until 10 note_on_grid_sounds || fail "no note in the second phase"
transport stop
sleep 0.5

# The capture is complete once its client has stopped.
stop_process "${pids[2]}"
/usr/bin/python3 "$checker" "$work/capture.txt" "$work/phrase.txt" "$rate"

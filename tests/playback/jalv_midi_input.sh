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

source "$(dirname "$0")/jack_support.sh"
prepare_jack_run input "$bundle"

# Each root pressed at the start of its bar and released a tenth of a second before the next.
for i in "${!roots[@]}"; do
    echo "$(( i * bar )) 144 ${roots[$i]} 100"
    echo "$(( (i + 1) * bar - rate / 10 )) 128 ${roots[$i]} 0"
done > "$work/schedule.txt"

start_jack_server 256
start_key_player "$key_player" "$work/schedule.txt"
start_instance_per_mode "$write_state" "$capture" "${modes[@]}"
start_timebase_master "$timebase"

transport tempo "$tempo"
transport play
transport_reaches "$(( 4 * bar ))"
stop_transport_and_captures "${modes[@]}"
/usr/bin/python3 "$checker" "$work" "$rate" "$tempo"

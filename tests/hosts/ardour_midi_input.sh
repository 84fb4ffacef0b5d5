#!/usr/bin/env bash
# MIDI input end to end in headless Ardour: a MIDI region of four chord roots, one per bar,
# plays into TAVRO on its track, one track per MIDI input mode (see ardour_midi_input.lua);
# a logging processor after TAVRO logs what it sends, and the checker compares that with what
# each mode must make of the keys.
#
# Usage: ardour_midi_input.sh <vst3|lv2> <plug-in bundle> <plug-in name or URI> <phrase printer> <checker>
set -euo pipefail

source "$(dirname "$0")/ardour_support.sh"

"$print_phrase" --degrees > "$work/phrase.txt"
read -r bars keys < <(/usr/bin/python3 "$checker" keys)

# run_ardour <phase> <arguments of the session script...>
run_ardour() {
    run_lua "$1" "$here/ardour_midi_input.lua" "$1" "$work/session" "${@:2}"
    grep -E '^(region|event)' "$work/$1.log" >> "$work/log.txt" || fail "nothing was logged in the $1 run"
}

run_ardour create "$format" "$plugin" "$bars" $keys
run_ardour play "$bars"
/usr/bin/python3 "$checker" "$work/phrase.txt" "$work/log.txt"

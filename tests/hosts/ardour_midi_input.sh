#!/usr/bin/env bash
# MIDI input end to end in headless Ardour: a MIDI region of four chord roots, one per bar,
# plays into TAVRO on its track, one track per MIDI input mode (see ardour_midi_input.lua);
# a logging processor after TAVRO logs what it sends, and the checker compares that with what
# each mode must make of the keys.
#
# Usage: ardour_midi_input.sh <vst3|lv2> <plug-in bundle> <plug-in name or URI> <phrase printer> <checker>
set -euo pipefail

format="$1"
bundle="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
plugin="$3"
print_phrase="$4"
checker="$5"

here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
pid=""

stop_everything() {
    if [ -n "$pid" ]; then
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap stop_everything EXIT

fail() {
    echo "FAIL: $*" >&2
    tail -n 20 "$work"/*.log >&2 || true
    exit 1
}

source "$here/ardour_support.sh"
prepare_ardour_home

"$print_phrase" --degrees > "$work/phrase.txt"
read -r bars keys < <(/usr/bin/python3 "$checker" keys)

ardour7-lua "$here/ardour_midi_input.lua" "$work/session" "$format" "$plugin" "$bars" $keys > "$work/ardour.log" 2>&1 &
pid=$!
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "ardour7-lua ended with status $status"
grep -q '^Error' "$work/ardour.log" && fail "the session script failed"
grep -E '^(region|event)' "$work/ardour.log" > "$work/log.txt" || fail "nothing was logged"
/usr/bin/python3 "$checker" "$work/phrase.txt" "$work/log.txt"

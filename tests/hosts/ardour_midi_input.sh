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

# run_ardour <phase> <arguments of the session script...>
run_ardour() {
    local log="$work/$1.log"
    ardour7-lua "$here/ardour_midi_input.lua" "$1" "$work/session" "${@:2}" > "$log" 2>&1 &
    pid=$!
    local status=0
    wait "$pid" || status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "ardour7-lua ended with status $status in the $1 run"
    grep -q '^Error' "$log" && fail "the session script failed in the $1 run"
    grep -E '^(region|event)' "$log" >> "$work/log.txt" || fail "nothing was logged in the $1 run"
}

run_ardour create "$format" "$plugin" "$bars" $keys
run_ardour play "$bars"
/usr/bin/python3 "$checker" "$work/phrase.txt" "$work/log.txt"

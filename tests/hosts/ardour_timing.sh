#!/usr/bin/env bash
# TAVRO's timing in headless Ardour: one ardour7-lua process makes a session at a constant tempo
# and plays the runs of the plan (see ardour_timing.lua); the checker holds every note TAVRO
# sent against the grid of the session's tempo.
#
# Usage: ardour_timing.sh <vst3|lv2> <plug-in bundle> <plug-in name or URI> <phrase printer> <checker>
#                         <sample rate> <cycle> <BPM> meters <seconds> <meter>...
#                         | locate <at> <to> <until>
set -euo pipefail

source "$(dirname "$0")/ardour_support.sh"
rate="$6"
bpm="$8"
plan=("${@:6}")

"$print_phrase" > "$work/phrase.txt"
run_lua session "$here/ardour_timing.lua" "$work/session" "$format" "$plugin" "${plan[@]}"
grep -E '^(run|event)' "$work/session.log" > "$work/runs.txt" || fail "nothing was logged"

locate_to=()
[ "$9" = locate ] && locate_to=("${11}")
/usr/bin/python3 "$checker" "$work/runs.txt" "$work/phrase.txt" "$rate" "$bpm" "${locate_to[@]}"

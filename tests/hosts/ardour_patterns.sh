#!/usr/bin/env bash
# Pattern switches end to end in headless Ardour: one ardour7-lua process plays TAVRO, a new
# instance (the default phrase in A, B empty), while Ardour's automation of its "Pattern"
# parameter or a MIDI region of program changes on its track chooses the pattern (see
# ardour_patterns.lua); the checker compares what TAVRO sent with the notes of the patterns
# that must play, bar by bar.
#
# Usage: ardour_patterns.sh <vst3|lv2> <plug-in bundle> <plug-in name or URI> <phrase printer> <checker>
#                           <cycle> <automation|programs>
set -euo pipefail

source "$(dirname "$0")/ardour_support.sh"
cycle="$6"
plan="$7"

"$print_phrase" > "$work/phrase.txt"
read -r end_sample switches < <(/usr/bin/python3 "$checker" plan "$plan")
run_lua session "$here/ardour_patterns.lua" "$work/session" "$format" "$plugin" "$cycle" "$plan" "$end_sample" $switches
grep -E '^(automation|event)' "$work/session.log" > "$work/events.txt" || fail "nothing was logged"
/usr/bin/python3 "$checker" "$work/phrase.txt" "$work/events.txt"

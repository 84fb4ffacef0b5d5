#!/usr/bin/env bash
# Pattern switches end to end in headless Ardour: one ardour7-lua process plays TAVRO with the
# test bank (A and B two different four-bar phrases, the rest empty), which a user preset gives
# it, while Ardour's automation of its "Pattern" parameter or a MIDI region of program changes on
# its track chooses the pattern (see ardour_patterns.lua); the checker compares what TAVRO sent
# with the notes of the patterns that must play, bar by bar.
#
# Usage: ardour_patterns.sh <vst3|lv2> <plug-in bundle> <plug-in name or URI> <test bank tool> <checker>
#                           <cycle> <automation|programs>
set -euo pipefail

source "$(dirname "$0")/ardour_support.sh"
cycle="$6"
plan="$7"

bank_tool="$print_phrase"

mkdir -p "$work/patterns"
for pattern in A B C D E F G H; do
    "$bank_tool" print "$pattern" > "$work/patterns/$pattern.txt" || fail "cannot print pattern $pattern"
done

# The bank's state: for the LV2, a user preset bundle on the LV2 path, given by its label; for the
# VST3, a preset file's content as a session keeps the plug-in's state, base64 text.
if [ "$format" = vst3 ]; then
    "$bank_tool" vst3 "$work/bank.vstpreset" || fail "cannot write the preset"
    base64 -w 0 "$work/bank.vstpreset" > "$work/bank.txt"
    preset="$work/bank.txt"
else
    "$bank_tool" lv2 "$work/presets/tavro-test-bank.lv2" "$plugin" "TAVRO test bank" || fail "cannot write the preset"
    export LV2_PATH="$LV2_PATH:$work/presets"
    preset="TAVRO test bank"
fi

read -r end_sample switches < <(/usr/bin/python3 "$checker" plan "$plan")
run_lua session "$here/ardour_patterns.lua" "$work/session" "$format" "$plugin" "$preset" "$cycle" "$plan" \
    "$end_sample" $switches
grep -E '^(automation|event)' "$work/session.log" > "$work/events.txt" || fail "nothing was logged"
/usr/bin/python3 "$checker" "$work/patterns" "$work/events.txt"

#!/usr/bin/env bash
# Options > "Reset to default state" asks first, naming what goes, and keeps what it replaces.
# Return in the question (a stray key) changes nothing; "Reset" shows the default phrase, says
# where the previous state is kept, and UNDO brings back the phrase from before; the kept file
# holds that phrase in the state form that "Load a saved state..." reads.
#
# Usage: reset_asks_and_keeps.sh <app executable> <work folder>
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"

question="Reset to default state?"
kept="$(settings_folder)/Varnel TAVRO.before-reset"

# The title bar's Options button, then the menu's last item.
choose_reset() {
    local before
    before="$(visible_windows)"
    xdotool mousemove --sync $((X + BORDER + 30)) $((Y + BORDER + 10)) click 1
    # The menu is a window of its own, and takes keys once it is there.
    more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
    eventually more_windows_than "$before" || fail "the Options menu did not open"
    xdotool key Up Return
}

visible_windows() { xdotool search --onlyvisible --name '' 2> /dev/null | wc -l; }

QUESTION=""
question_shown() { QUESTION="$(xdotool search --onlyvisible --name "^${question//\?/\\?}\$" | head -n 1)"; [ -n "$QUESTION" ]; }
question_gone() { ! question_shown; }

expect_question() {
    eventually question_shown || fail "the reset asked nothing"
}

# The question's buttons sit side by side, centred at its bottom: "Reset" left of the middle,
# "Cancel" right of it.
click_reset_in_question() {
    local qx qy qw qh
    read -r qx qy qw qh <<< "$(xdotool getwindowgeometry --shell "$QUESTION" \
        | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }')"
    xdotool mousemove --sync $((qx + qw / 2 - 16)) $((qy + qh * 95 / 100 - 12)) click 1
}

# The phrase (the MELODY element of pattern A, the only pattern here) of a state block as
# "Save current state..." writes it.
state_file_phrase() {
    /usr/bin/python3 - "$1" << 'PY'
import struct, sys, xml.etree.ElementTree as ET
block = open(sys.argv[1], "rb").read()
length = struct.unpack("<I", block[4:8])[0]
melody = ET.fromstring(block[8:8 + length].rstrip(b"\0").decode("utf-8")).find("BANK/PATTERN/MELODY")
print(ET.tostring(melody, encoding="unicode"))
PY
}

settings_phrase() {
    plugin_state_xml "$(plugin_state "$(settings_file)")" > "$work/state.xml"
    /usr/bin/python3 -c 'import sys, xml.etree.ElementTree as ET; print(ET.tostring(ET.parse(sys.argv[1]).getroot().find("BANK/PATTERN/MELODY"), encoding="unicode"))' "$work/state.xml"
}

start_app
generate_new_phrase "$work/roll-default.png" "$work/roll-generated.png"

choose_reset
expect_question
xdotool key Return
eventually question_gone || fail "Return did not close the question"
wait_for equals capture_roll "$work/roll-generated.png" "$work/roll-kept.png" || fail "Return in the question reset the phrase"
[ ! -e "$kept" ] || fail "Return in the question kept the state aside"

choose_reset
expect_question
click_reset_in_question
eventually question_gone || fail "the question stayed after Reset"
wait_for equals capture_roll "$work/roll-default.png" "$work/roll-reset.png" || fail "Reset did not show the default phrase"
expect_status "Previous state kept as" "before-reset"
[ -f "$kept" ] || fail "the previous state was not kept as $kept"

click_control undoButton
wait_for equals capture_roll "$work/roll-generated.png" "$work/roll-undone.png" || fail "UNDO did not bring back the phrase"

# Saved about a second after the change: then the settings hold the phrase from before the reset,
# and so must the kept state.
phrase_saved_again() { [ "$(settings_phrase 2> /dev/null)" = "$(state_file_phrase "$kept")" ]; }
eventually phrase_saved_again || fail "the kept state does not hold the phrase from before the reset"

close_with_close_button
echo "PASS"

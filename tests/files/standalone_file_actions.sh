#!/usr/bin/env bash
# Drives the stand-alone app's file buttons like a person, through the file dialog that appears
# on this machine: SAVE MIDI under a name without extension gives a ".mid" file holding the
# phrase; SAVE PHRASE, then GENERATE, then OPEN PHRASE of that file brings the saved phrase
# back, and UNDO returns to the generated one.
#
# Usage: standalone_file_actions.sh <app executable> <work folder>
set -euo pipefail

app="$1"
work="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/tests/files"

source "$root/tests/standalone_driver.sh"
prepare_work

# Types a file name into the dialog titled $1 and confirms it with Return. The dialog opens in
# the app's working folder, the work folder.
answer_dialog() {
    local dialog
    dialog="$(timeout "$PATIENCE" xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)" \
        || fail "no dialog titled \"$1\" appeared"
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    # The file name box runs along the dialog's bottom, above its buttons. A busy machine may
    # show the dialog before it takes input, so the name is typed again until it closes.
    for _ in 1 2 3; do
        xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 63)) click 1
        xdotool key ctrl+a BackSpace
        xdotool type --delay 15 "$2"
        xdotool key Return
        eventually negate xdotool search --onlyvisible --name "^$1\$" > /dev/null 2>&1 && return 0
    done
    fail "the dialog \"$1\" stayed open"
}

non_empty_file() { [ -s "$1" ]; }
wait_for_file() { eventually non_empty_file "$1" || fail "no file $1"; }

start_xvfb
start_app

click_control saveMidiButton
answer_dialog "Save MIDI" "take"
wait_for_file "$work/take.mid"
[ ! -e "$work/take" ] || fail "the MIDI file kept the name without extension"
/usr/bin/python3 "$here/first_phrase_midi.py" "$work/take.mid" 145 || fail "the saved MIDI file is not the phrase"

capture_roll "$work/roll-first.png"
click_control generateButton
wait_for differs capture_roll "$work/roll-first.png" "$work/roll-saved.png" || fail "GENERATE did not change the roll"

click_control savePhraseButton
answer_dialog "Save TAVRO phrase" "idea"
wait_for_file "$work/idea.tavro"

click_control generateButton
wait_for differs capture_roll "$work/roll-saved.png" "$work/roll-other.png" || fail "GENERATE did not change the roll"

click_control openPhraseButton
answer_dialog "Open TAVRO phrase" "idea.tavro"
wait_for equals capture_roll "$work/roll-saved.png" "$work/roll-opened.png" \
    || fail "OPEN PHRASE did not bring the saved phrase back"

click_control undoButton
wait_for equals capture_roll "$work/roll-other.png" "$work/roll-undone.png" \
    || fail "UNDO did not return to the generated phrase"

close_with_close_button
echo "PASS"

#!/usr/bin/env bash
# Drives the stand-alone app's file buttons like a person, through the file dialog that appears
# on this machine: the first dialog starts in the home folder, not the app's working folder, and
# SAVE MIDI under a name without extension gives a ".mid" file holding the phrase there;
# SAVE PHRASE into another folder, then GENERATE, then OPEN PHRASE of that file by its name
# alone brings the saved phrase back, as the dialog starts where the last one ended, and UNDO
# returns to the generated one. After a new launch SAVE MIDI, confirmed as it opens, writes the
# name it suggests into that same folder.
#
# Usage: standalone_file_actions.sh <app executable> <work folder>
set -euo pipefail

app="$1"
work="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/tests/files"

source "$root/tests/standalone_driver.sh"
prepare_work

# Types each of the answers after the title into the name box of the dialog titled $1, each
# followed by Return: a folder's path moves the dialog there, a name confirms it. With no answer
# the name the dialog suggests is confirmed.
answer_dialog() {
    local title="$1"
    shift
    local dialog
    dialog="$(timeout "$PATIENCE" xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)" \
        || fail "no dialog titled \"$title\" appeared"
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    # The file name box runs along the dialog's bottom, above its buttons. A busy machine may
    # show the dialog before it takes input, so the answers are typed again until it closes.
    for _ in 1 2 3; do
        xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 63)) click 1
        local answer
        for answer in "$@"; do
            xdotool key ctrl+a BackSpace
            xdotool type --delay 15 "$answer"
            xdotool key Return
        done
        [ $# -gt 0 ] || xdotool key End Return
        eventually negate xdotool search --onlyvisible --name "^$title\$" > /dev/null 2>&1 && return 0
    done
    fail "the dialog \"$title\" stayed open"
}

non_empty_file() { [ -s "$1" ]; }
wait_for_file() { eventually non_empty_file "$1" || fail "no file $1"; }

ideas="$work/ideas"
mkdir -p "$ideas"

start_xvfb
start_app

click_control saveMidiButton
answer_dialog "Save MIDI" "take"
wait_for_file "$HOME/take.mid"
[ ! -e "$HOME/take" ] || fail "the MIDI file kept the name without extension"
[ ! -e "$work/take.mid" ] || fail "the first dialog started in the working folder, not the home folder"
/usr/bin/python3 "$here/first_phrase_midi.py" "$HOME/take.mid" 145 || fail "the saved MIDI file is not the phrase"

capture_roll "$work/roll-first.png"
click_control generateButton
wait_for differs capture_roll "$work/roll-first.png" "$work/roll-saved.png" || fail "GENERATE did not change the roll"

click_control savePhraseButton
answer_dialog "Save TAVRO phrase" "$ideas" "idea"
wait_for_file "$ideas/idea.tavro"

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

start_app
click_control saveMidiButton
answer_dialog "Save MIDI"
suggested() { compgen -G "$ideas/TAVRO-*-seed-*.mid" > /dev/null; }
eventually suggested || fail "SAVE MIDI after a new launch wrote no suggested name into $ideas: $(ls "$ideas" "$HOME")"
close_with_close_button
echo "PASS"

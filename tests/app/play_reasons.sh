#!/usr/bin/env bash
# PLAY never fails in silence. With no audio device open, the transport state says so and how to
# open one, before and after PLAY. With MIDI INPUT
# on "Play while held" and no key held, it says that it waits for a key, PLAY leaves the button as
# it is, and MIDI INPUT back on Off starts nothing, whether the phrase played when the mode
# began or PLAY was pressed in it: the button and the state show the real transport all along.
#
# Usage: play_reasons.sh <app executable> <work folder> no_output|play_while_held
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"
case_name="$3"

# The MIDI INPUT box's list opens on its current item; Up moves through the list and wraps.
choose_midi_input() { # <Up presses>
    click_control inputBox
    local i
    for ((i = 0; i < $1; ++i)); do
        xdotool key Up
    done
    xdotool key Return
}

case "$case_name" in
    no_output)
        # Nothing stands in for a sound card: the machine has none, so no device opens.
        rm "$HOME/.asoundrc"
        start_app
        expect_transport "No audio output: open Options > Audio/MIDI Settings"
        click_control playButton
        expect_transport "No audio output"
        ;;
    play_while_held)
        start_app
        capture_play_button "$work/play-idle.png"
        expect_transport "Ready to play"
        # Playing when the mode begins, and PLAY pressed in it.
        click_control playButton
        expect_transport "Preview playing"
        choose_midi_input 1 # Off to Play while held, the last item
        expect_transport "Waiting for a key"
        click_control playButton
        expect_transport "Waiting for a key"
        choose_midi_input 3 # back to Off, the first item
        expect_transport "Ready to play"
        # Blocks run every few milliseconds; a play left waiting would have shown by now, in the
        # button and in a second reading of the state.
        wait_for equals capture_play_button "$work/play-idle.png" "$work/play-after.png" \
            || fail "the button shows STOP: playback started unasked"
        transport_contains "Ready to play" || fail "playback started unasked (the state reads: $(transport_text))"
        # PLAY itself still plays.
        click_control playButton
        expect_transport "Preview playing"
        ;;
    *)
        echo "unknown case $case_name" >&2
        exit 2
        ;;
esac

close_with_close_button
echo "PASS"

#!/usr/bin/env bash
# Drives the stand-alone app like a person, on its own virtual display and with its own HOME:
# the window opens, GENERATE changes the piano roll, Space starts and stops playback, the close
# button quits, and the next start shows the same phrase.
#
# Usage: standalone_end_to_end.sh <app executable> <work folder> [screenshot to write]
# Every process it starts (Xvfb, the app) is stopped by the id it recorded.
set -euo pipefail

app="$1"
work="$2"
screenshot_out="${3:-}"
root="$(cd "$(dirname "$0")/../.." && pwd)"

source "$root/tests/standalone_driver.sh"
prepare_work

start_xvfb

# First run: generate a phrase and play it.
start_app
capture_roll "$work/roll-first.png"

click_control generateButton
wait_for differs capture_roll "$work/roll-first.png" "$work/roll-generated.png" \
    || fail "GENERATE did not change the piano roll"

if [ -n "$screenshot_out" ]; then
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot_out"
fi

capture_play_button "$work/play-idle.png"
xdotool windowfocus "$WINDOW"
xdotool key space
wait_for differs capture_play_button "$work/play-idle.png" "$work/play-running.png" \
    || fail "Space did not start playback (the PLAY caption stayed)"
xdotool key space
wait_for equals capture_play_button "$work/play-idle.png" "$work/play-stopped.png" \
    || fail "Space did not stop playback (the STOP caption stayed)"

close_with_close_button

# Second run: the wrapper restored the phrase it saved when the window closed.
start_app
capture_roll "$work/roll-restored.png"
same_image "$work/roll-generated.png" "$work/roll-restored.png" \
    || fail "the restarted app shows another phrase ($(differing_pixels "$work/roll-generated.png" "$work/roll-restored.png") pixels differ)"
close_with_close_button

echo "PASS"

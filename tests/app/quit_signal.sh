#!/usr/bin/env bash
# Ending the app by a signal saves the last edit as the close button does: SIGTERM (logout,
# shutdown), SIGHUP (its terminal closed) and SIGINT (Ctrl+C). The edit is a press in the piano
# roll that stays held while the signal arrives: the app never saves in the middle of a gesture,
# so nothing but the quit can have saved it. The app ends normally, and the next start shows the
# edited phrase.
#
# Usage: quit_signal.sh <app executable> <work folder> TERM|HUP|INT
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"
signal="$3"

start_app
capture_roll "$work/roll-first.png"

# Shift and a press on the first step toggle its rest: a change whatever the step held.
read -r roll_x roll_y _ roll_height <<< "$(box roll)"
xdotool mousemove --sync "$(screen_x $((roll_x + 2)))" "$(screen_y $((roll_y + roll_height / 2)))" \
    keydown shift mousedown 1 keyup shift
wait_for differs capture_roll "$work/roll-first.png" "$work/roll-edited.png" || fail "the press did not change the roll"

kill -s "$signal" "$APP_PID"
eventually negate app_running || fail "the app did not end on SIG$signal"
status=0
wait "$APP_PID" || status=$?
APP_PID=""
xdotool mouseup 1
# Off the window, so that the next start's roll shows no tooltip under the pointer.
read -r screen_width screen_height <<< "$(xdotool getdisplaygeometry)"
xdotool mousemove --sync $((screen_width - 1)) $((screen_height - 1))

expect_next_start_shows "$work/roll-edited.png" "the edit made before SIG$signal did not come back"
[ "$status" -eq 0 ] || fail "the app ended with status $status on SIG$signal"
echo "PASS"

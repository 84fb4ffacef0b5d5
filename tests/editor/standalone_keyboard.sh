#!/usr/bin/env bash
# The keyboard in the stand-alone app, driven like a person on its own virtual display: after a
# setting is chosen from a list's pop-up menu and GENERATE is clicked, the arrow keys edit the
# phrase rather than the setting, and R, A, S and L turn over the selected step's rest, accent,
# slide and lock.
#
# Usage: standalone_keyboard.sh <app executable> <work folder>
# Every process it starts (Xvfb, the app) is stopped by the id it recorded.
set -euo pipefail

app="$1"
work="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"

source "$root/tests/standalone_driver.sh"
prepare_work

start_xvfb
start_app

capture_scale() { capture_box choiceBoxesTop.2 "$1"; }
capture_step_info() { capture_box stepInfo "$1"; }

# Choose another scale with the mouse: open the list, click an item of its pop-up menu.
capture_scale "$work/scale-first.png"
read -r x y w h <<< "$(box choiceBoxesTop.2)"
click_design $((x + w / 2)) $((y + h / 2))
sleep 0.5 # the menu opens by itself; a click before it shows would land on the canvas
click_design $((x + w / 2)) $((y + h + 60))
wait_for differs capture_scale "$work/scale-first.png" "$work/scale-chosen.png" \
    || fail "clicking in the SCALE list's menu chose no other scale"

capture_roll "$work/roll-before.png"
click_control generateButton
wait_for differs capture_roll "$work/roll-before.png" "$work/roll-generated.png" \
    || fail "GENERATE did not change the piano roll"
eventually roll_settled

# Right selects the next step; in the list it would choose the next scale.
capture_scale "$work/scale-generated.png"
capture_step_info "$work/step-first.png"
xdotool key Right
wait_for differs capture_step_info "$work/step-first.png" "$work/step-second.png" \
    || fail "after GENERATE, the Right arrow did not select the next step"
capture_scale "$work/scale-after-arrow.png"
same_image "$work/scale-generated.png" "$work/scale-after-arrow.png" \
    || fail "after GENERATE, the Right arrow changed the scale"

# Each flag's key ticks its toggle for the selected step, and a second press clears it again.
index=0
for key in r a s l; do
    capture_toggle() { capture_box "stepToggles.$index" "$1"; }
    capture_toggle "$work/toggle-$key-before.png"
    xdotool key "$key"
    wait_for differs capture_toggle "$work/toggle-$key-before.png" "$work/toggle-$key-on.png" \
        || fail "the key $key did not turn over the selected step's flag"
    xdotool key "$key"
    wait_for equals capture_toggle "$work/toggle-$key-before.png" "$work/toggle-$key-off.png" \
        || fail "a second press of $key did not turn the flag back"
    index=$((index + 1))
done

echo "PASS"

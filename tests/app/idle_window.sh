#!/usr/bin/env bash
# The idle stand-alone window draws nothing: once opened and settled, and then left alone while
# stopped with the pointer resting over the editor (away from every control, so that no hover
# highlight or tooltip is due), it pushes no pixel to the X server, counted with the X Damage
# extension.
#
# Usage: idle_window.sh <app executable> <work folder> <tavro_window_damage>
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"
damage_counter="$3"
start_app

# Settled once the window has drawn nothing for a second. Counting then lasts 7 s: whatever the
# framework keeps for a window that paints nothing for 3 s is let go and made again at the next
# paint, so anything drawn again on that rhythm shows twice; and the pointer arriving over the
# window is its first event after opening, which is when window events the framework left
# unhandled while opening are handled.
read -r _ _ canvas_width _ <<< "$(box canvas)"
"$damage_counter" "$WINDOW" 1000 7000 "$(screen_x $((canvas_width / 2)))" "$(screen_y 60)" > "$work/damage.log" 2>&1 \
    || fail "the idle window drew: $(tr '\n' ';' < "$work/damage.log")"
cat "$work/damage.log"

#!/usr/bin/env bash
# Two instances started at once, each editing its own phrase, quit one after the other in the
# given order: after each quit the settings file is one complete file, and the next start shows
# the phrase of the instance that quit last.
#
# Usage: two_instances.sh <app executable> <work folder> first|second (the one that quits first)
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"
order="$3"

PIDS=()
trap 'for pid in "${PIDS[@]}"; do kill "$pid" 2> /dev/null || true; wait "$pid" 2> /dev/null || true; done; cleanup' EXIT

window_of() {
    timeout "$PATIENCE" xdotool search --sync --all --onlyvisible --pid "$1" --name '^Varnel TAVRO$' | head -n 1
}

# Addresses one instance. The windows open at the same place, and clicks go to the one on top;
# without a window manager raising is not reliable, so the other window is moved off the screen,
# and back to where it opened when its turn comes (the framework keeps the position it chose).
# Windows are looked up each time: the framework may replace a window while it opens.
OPENED_AT=""
use_instance() {
    local other="${PIDS[$((1 - $1))]}"
    if kill -0 "$other" 2> /dev/null; then
        xdotool windowmove --sync "$(window_of "$other")" 2000 0
    fi
    APP_PID="${PIDS[$1]}"
    [ -n "$OPENED_AT" ] && xdotool windowmove --sync "$(window_of "$APP_PID")" $OPENED_AT
    measure_window "$(window_of "$APP_PID")" || fail "instance $1 has no window"
    OPENED_AT="$X $Y"
    eventually roll_settled || fail "instance $1 never drew its roll"
}

generate_in() {
    use_instance "$1"
    capture_roll "$work/roll-before-$1.png"
    click_generate
    wait_for differs capture_roll "$work/roll-before-$1.png" "$work/roll-$1.png" || fail "GENERATE did not change instance $1's roll"
}

quit_instance() {
    use_instance "$1"
    close_with_close_button
    complete_settings "$(settings_file)" || fail "the settings file is not complete after instance $1 quit"
}

for i in 0 1; do
    (cd "$work" && exec "$app") > "$work/app-$i.log" 2>&1 &
    PIDS+=($!)
done

generate_in 0
generate_in 1

case "$order" in
    first) first=0; last=1 ;;
    second) first=1; last=0 ;;
    *) echo "unknown order $order" >&2; exit 2 ;;
esac
quit_instance "$first"
generate_in "$last"
quit_instance "$last"
PIDS=()

expect_next_start_shows "$work/roll-$last.png" "the next start does not show the phrase of the instance that quit last"
echo "PASS"

#!/usr/bin/env bash
# A warning about the settings stays in the status line until the producer has acted in the
# window, however late the window is looked at: with a directory where the settings file belongs,
# "cannot be saved" is still there well after an ordinary message would have gone, and a click in
# the window lets it go like any other message.
#
# Usage: warning_stays_until_seen.sh <app executable> <work folder>
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"

# An ordinary message holds the line for five seconds.
ordinary_hold=5

mkdir -p "$(settings_folder)"
mkdir "$(settings_file)"

started=$SECONDS
start_app_reading_first_status
expect_first_status "cannot be saved to"

# Waiting for the time to pass is the point here: the warning must outlast any timer.
past_hold() { [ $((SECONDS - started)) -gt $((ordinary_hold + 1)) ]; }
eventually past_hold
status_contains "cannot be saved to" || fail "the warning went before the producer acted (read: $(status_text))"

# A click on the transport state, which does nothing else.
click_control transportState
eventually status_contains "BPM" || fail "the tempo line never came back after a click (read: $(status_text))"

close_with_close_button
echo "PASS"

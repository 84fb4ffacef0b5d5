#!/usr/bin/env bash
# A crash shortly after an edit costs at most the last second: GENERATE, a few seconds of
# nothing, kill -9, and the next start shows the generated phrase.
#
# Usage: killed_after_generate.sh <app executable> <work folder>
set -euo pipefail

app="$1"
work="$2"
root="$(cd "$(dirname "$0")/../.." && pwd)"
source "$root/tests/app/settings_driver.sh"
prepare_work

start_xvfb
start_app
capture_roll "$work/roll-first.png"
click_generate
wait_for differs capture_roll "$work/roll-first.png" "$work/roll-generated.png" || fail "GENERATE did not change the roll"

# Three seconds is well past the quiet second after which the app saves.
sleep 3
kill -9 "$APP_PID"
wait "$APP_PID" 2> /dev/null || true
APP_PID=""
complete_settings "$(settings_file)" || fail "no complete settings file after the crash"

start_app
wait_for equals capture_roll "$work/roll-generated.png" "$work/roll-restarted.png" \
    || fail "the restarted app does not show the phrase generated before the crash"
close_with_close_button
echo "PASS"

#!/usr/bin/env bash
# A crash shortly after an edit costs at most the last second: GENERATE, a few seconds of
# nothing, kill -9, and the next start shows the generated phrase.
#
# Usage: killed_after_generate.sh <app executable> <work folder>
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"

start_app
generate_new_phrase "$work/roll-first.png" "$work/roll-generated.png"

# Three seconds is well past the quiet second after which the app saves.
sleep 3
kill -9 "$APP_PID"
wait "$APP_PID" 2> /dev/null || true
APP_PID=""
complete_settings "$(settings_file)" || fail "no complete settings file after the crash"

expect_next_start_shows "$work/roll-generated.png" "the restarted app does not show the phrase generated before the crash"
echo "PASS"

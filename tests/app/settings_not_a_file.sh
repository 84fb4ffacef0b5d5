#!/usr/bin/env bash
# A FIFO or a directory where the settings file belongs: the app neither hangs nor saves
# silently into nothing. It starts with defaults, says in the status line that settings cannot
# be saved and where, quits normally and leaves the path as it found it.
#
# Usage: settings_not_a_file.sh <app executable> <work folder> fifo|directory
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"
kind="$3"

mkdir -p "$(settings_folder)"
case "$kind" in
    fifo) mkfifo "$(settings_file)" ;;
    directory) mkdir "$(settings_file)" ;;
    *) echo "unknown kind $kind" >&2; exit 2 ;;
esac

start_app_reading_first_status
expect_first_status "cannot be saved to" "TAVRO.settings"

close_with_close_button
case "$kind" in
    fifo) [ -p "$(settings_file)" ] || fail "the FIFO was replaced" ;;
    directory) [ -d "$(settings_file)" ] || fail "the directory was replaced" ;;
esac
echo "PASS"

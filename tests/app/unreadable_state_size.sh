#!/usr/bin/env bash
# A settings file whose plug-in state carries a base64 size that the framework's decoder takes
# for a negative one (a few bytes of text would make it ask for all memory there is and stop
# the app at every start) does not stop the app: it starts with defaults, keeps the file under
# a name that says it was unreadable, says so in the status line, and saves fresh settings in
# its place.
#
# Usage: unreadable_state_size.sh <app executable> <work folder> <plug-in state text>
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"
state="$3"

mkdir -p "$(settings_folder)"
printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>\n' \
    "$state" > "$(settings_file)"
cp "$(settings_file)" "$work/unreadable.settings"

start_app
expect_status "Unreadable settings kept"
expect_kept_as_unreadable "$work/unreadable.settings"

close_with_close_button
complete_settings "$(settings_file)" || fail "no fresh settings file after quitting"
echo "PASS"

#!/usr/bin/env bash
# A settings file of 30,000 nested elements (about 90 KB), which would exhaust the XML parser's
# stack, does not stop the app: it starts with defaults, keeps the file under a name that says it
# was unreadable, says so in the status line, and saves fresh settings in its place.
#
# Usage: nested_settings.sh <app executable> <work folder>
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"

mkdir -p "$(settings_folder)"
/usr/bin/python3 -c '
import sys
sys.stdout.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"audioSetup\">"
                 + "<a>" * 30000 + "</a>" * 30000 + "</VALUE></PROPERTIES>\n")' > "$(settings_file)"
cp "$(settings_file)" "$work/nested.settings"

start_app_reading_first_status
expect_first_status "Unreadable settings kept"
expect_kept_as_unreadable "$work/nested.settings"

close_with_close_button
complete_settings "$(settings_file)" || fail "no fresh settings file after quitting"
echo "PASS"

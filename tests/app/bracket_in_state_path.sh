#!/usr/bin/env bash
# The path of the last state saved through the Options menu is kept in the settings file, and a
# path may hold any character XML escapes. With such a path (as the app writes it, escaped),
# the next start reads the whole file: the phrase comes back, nothing is set aside, and the
# path is still there, unchanged, after the app has saved its settings again.
#
# Usage: bracket_in_state_path.sh <app executable> <work folder>
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"

capture_roll_of_a_start "$work/roll-default.png"

# The earlier release's settings, whose phrase differs from the default one, with the path.
path="$work/a<b>/c&d \"e\" 'f'/state"
/usr/bin/python3 - "$root/tests/app/earlier-release.settings" "$path" > "$(settings_file)" << 'PY'
import sys, xml.sax.saxutils as xml
text = open(sys.argv[1], encoding="utf-8").read()
value = '  <VALUE name="lastStateFile" val=%s/>\n' % xml.quoteattr(sys.argv[2])
sys.stdout.write(text.replace("</PROPERTIES>", value + "</PROPERTIES>"))
PY

start_app
capture_roll "$work/roll-restored.png"
! same_image "$work/roll-default.png" "$work/roll-restored.png" || fail "the phrase in the settings file did not come back"
close_with_close_button

set_aside="$(find "$(settings_folder)" -name '*.unreadable*')"
[ -z "$set_aside" ] || fail "the settings file was set aside as unreadable: $set_aside"
kept="$(settings_value "$(settings_file)" lastStateFile)" || fail "the settings file no longer holds the path of the last state"
[ "$kept" = "$path" ] || fail "the path of the last state came back as \"$kept\""
echo "PASS"

#!/usr/bin/env bash
# Settings written by the earlier release (earlier-release.settings, the framework wrapper's own
# file after two GENERATEs) still restore their phrase: the app starts with another phrase than
# its default one and writes back the very plug-in state it read, with the one parameter that
# release did not have, "midiInput", added at Off.
#
# Usage: earlier_release.sh <app executable> <work folder>
set -euo pipefail

source "$(dirname "$0")/settings_driver.sh"

capture_roll_of_a_start "$work/roll-default.png"

fixture="$root/tests/app/earlier-release.settings"
cp "$fixture" "$(settings_file)"
start_app
capture_roll "$work/roll-earlier.png"
! same_image "$work/roll-default.png" "$work/roll-earlier.png" || fail "the earlier release's phrase did not come back"
close_with_close_button

written="$(plugin_state_xml "$(plugin_state "$(settings_file)")")"
read_back="$(plugin_state_xml "$(plugin_state "$fixture")")"
input_off='<PARAM id="midiInput" value="0.0"/>'
[ "$(grep -o "$input_off" <<< "$written" | wc -l)" -eq 1 ] || fail "the state written back has no MIDI input at Off"
[ "${written/"$input_off"/}" = "$read_back" ] || fail "the plug-in state written back differs from the one read"
echo "PASS"

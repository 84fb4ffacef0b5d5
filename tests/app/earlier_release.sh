#!/usr/bin/env bash
# Settings written by the earlier release (earlier-release.settings, the framework wrapper's own
# file after two GENERATEs) still restore their phrase: the app starts with another phrase than
# its default one and writes back the very plug-in state it read, in today's shape: the
# parameters that release did not have ("midiInput", "pattern", "chain") added at their
# defaults, and its phrase as pattern A of a bank with nothing else, A playing.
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
/usr/bin/python3 - "$written" "$read_back" << 'PY' || fail "the plug-in state written back differs from the one read"
import sys
import xml.etree.ElementTree as ET

written, read = (ET.fromstring(text.encode()) for text in sys.argv[1:3])
params = lambda root: {p.get("id"): p.get("value") for p in root.findall("PARAM")}
melody = ET.tostring(read.find("MELODY"))

expected_params = dict(params(read), midiInput="0.0", pattern="0.0", chain="0.0")
bank = written.find("BANK")
checks = {
    "root attributes": dict(written.attrib) == dict(read.attrib, playingPattern="0"),
    "parameters": params(written) == expected_params and len(written.findall("PARAM")) == len(expected_params),
    "children": [c.tag for c in written] == ["PARAM"] * len(expected_params) + ["BANK"],
    "bank": bank is not None and bank.attrib == {"selected": "0"} and [c.tag for c in bank] == ["PATTERN", "CHAIN"],
    "pattern A": bank is not None and bank[0].attrib == {"name": "A"} and [ET.tostring(c) for c in bank[0]] == [melody],
    "empty chain": bank is not None and len(bank[1]) == 0 and not bank[1].attrib,
}
failed = [name for name, passed in checks.items() if not passed]
if failed:
    sys.exit("differs: " + ", ".join(failed))
PY
echo "PASS"

#!/usr/bin/env bash
# Plays the built plug-in in headless Ardour (ardour7-lua, "None (Dummy)" backend) in three
# processes of its own: the first creates the session (128 BPM in 4/4, 150 BPM from bar 3,
# 272 samples of latency at 1024-sample cycles, as a plug-in on the master bus would add),
# sets TAVRO's level through Ardour and saves; the second opens it, records one take of TAVRO's
# MIDI output from bar 1 and saves; the third reopens it, records one more take, plays a
# relocate and a loop range and saves. Leaves in the output folder:
#   phrase.txt              the default phrase (from the phrase printer)
#   first.mid, second.mid   the two takes as Ardour wrote them
#   first.state, second.state  TAVRO's saved state after the second and third processes: the
#                           session file (VST3) or the plug-in's state.ttl (LV2)
#   transport.log           TAVRO's MIDI output in the third process's relocate and loop runs
#
# Usage: ardour_session.sh <vst3|lv2> <plug-in bundle> <plug-in name or URI> <phrase printer> <checker> <output folder>
set -euo pipefail

source "$(dirname "$0")/ardour_support.sh"
out="$6"
session="$work/session"

read -r stop_sample relocate_at relocate_to relocate_until loop_start loop_end loop_passes \
    < <(/usr/bin/python3 "$checker" positions)
level=0.6 # of the range: 0.3 of TAVRO's 0..0.5

# run_ardour <log name> <arguments of the session script...>
run_ardour() {
    local name="$1"
    shift
    run_lua "$name" "$here/ardour_session.lua" "$@"
    [ "$1" = create ] || grep -q '^take' "$work/$name.log" || fail "no take was recorded"
}

# Ardour's newest take file and TAVRO's state as Ardour saved it.
newest_take() { ls -t "$session"/interchange/*/midifiles/*.mid | head -n 1; }
saved_state() {
    if [ "$format" = vst3 ]; then
        echo "$session/tavro.ardour"
    else
        ls -td "$session"/plugins/*/state* | head -n 1 | sed 's|$|/state.ttl|'
    fi
}

mkdir -p "$out"
rm -f "$out"/first.* "$out"/second.*
"$print_phrase" > "$out/phrase.txt"

run_ardour create create "$session" "$format" "$plugin" "$level"
run_ardour first take "$session" "$stop_sample"
cp "$(newest_take)" "$out/first.mid"
cp "$(saved_state)" "$out/first.state"

# Ardour 7.3 offers no way to make a loop range from Lua: write it into the saved session.
sed -i "s|</Locations>|  <Location id=\"9999999\" name=\"Loop\" start=\"a$loop_start\" end=\"a$loop_end\" flags=\"IsAutoLoop,IsHidden\" locked=\"0\" timestamp=\"0\" cue=\"0\"/>\n  </Locations>|" \
    "$session/tavro.ardour"

sleep 1 # the second take's file must be newer, in whole seconds, than the first
run_ardour second reopen "$session" "$stop_sample" "$relocate_at" "$relocate_to" "$relocate_until" "$loop_passes"
cp "$(newest_take)" "$out/second.mid"
cp "$(saved_state)" "$out/second.state"
grep '^event' "$work/second.log" > "$out/transport.log" || true

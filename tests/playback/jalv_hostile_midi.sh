#!/usr/bin/env bash
# Key messages that are not MIDI, through JACK into the built LV2 plug-in in jalv: one instance
# per MIDI input mode (Off, Transpose, Follow scale, Play while held), under a JACK server of its
# own. A key player holds every key, 0 to 127, then sends note-ons whose note byte is 128 to 255
# (more distinct values than there are keys) and note-ons with a velocity byte of 128 and above,
# then releases the real keys. Every instance must still run afterwards, and must go on sending
# only well-formed notes (a note-off for each sounding note, nothing left sounding).
#
# Usage: jalv_hostile_midi.sh <LV2 bundle folder> <plug-in URI> <state writer> <key player>
#                             <capture client> <timebase master>
set -euo pipefail

bundle="$1"
uri="$2"
write_state="$3"
key_player="$4"
capture="$5"
timebase="$6"

rate=48000
spacing=16 # frames between the key player's messages
modes=(0 1 2 3)

source "$(dirname "$0")/jack_support.sh"
prepare_jack_run hostile "$bundle"

frame=$rate # from the second second on, after the transport has settled
{
    for (( note = 0; note < 256; note++ )); do
        echo "$frame 144 $note 100"
        frame=$(( frame + spacing ))
    done
    for velocity in 128 200 255; do
        echo "$frame 144 60 $velocity"
        frame=$(( frame + spacing ))
    done
    for (( note = 0; note < 128; note++ )); do
        echo "$frame 128 $note 0"
        frame=$(( frame + spacing ))
    done
} > "$work/schedule.txt"
last_key_frame=$frame

start_jack_server 256
start_key_player "$key_player" "$work/schedule.txt"
start_instance_per_mode "$write_state" "$capture" "${modes[@]}"
start_timebase_master "$timebase"

transport tempo 120
transport play

# Done when the transport has passed the last key by a second: mode Off plays all along, and
# under the synchronous server every instance has run the same cycles.
captured_past() { # file frame
    awk -v past="$2" '$1 ~ /^[0-9]+$/ && $1 + 0 > past { found = 1 } END { exit ! found }' "$1"
}
wait_until 30 captured_past "$work/capture0.txt" $(( last_key_frame + rate )) \
    || fail "mode Off sent nothing a second after the last key (jalv ended?)"
stop_transport_and_captures "${modes[@]}"
for mode in "${modes[@]}"; do
    kill -0 "${jalv_pids[$mode]}" 2> /dev/null || fail "jalv in mode $mode ended while the keys played"
done

# Every message a note on channel 1 with data bytes below 128; a note-off only for a sounding
# note; nothing left sounding once the transport has stopped; in the modes that play without a
# key held, notes after the last key.
for mode in "${modes[@]}"; do
    /usr/bin/python3 - "$work/capture$mode.txt" "$mode" "$last_key_frame" <<'CHECK' || fail "mode $mode sent malformed notes"
import sys
path, mode, after = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
sounding, later = set(), 0
for line in open(path):
    words = line.split()
    if not words[0].isdigit():
        continue
    def bad(why):
        sys.exit("FAIL: mode %d: %s: %s" % (mode, why, line.strip()))
    if len(words) != 5:
        bad("not a three-byte message")
    status, note, velocity = (int(w, 16) for w in words[2:])
    if status not in (0x80, 0x90):
        bad("not a note on channel 1")
    if note > 127 or velocity > 127:
        bad("a data byte of 128 or above")
    on = status == 0x90 and velocity > 0
    if on == (note in sounding):
        bad("note-on of a sounding note" if on else "note-off of a silent note")
    (sounding.add if on else sounding.discard)(note)
    later += on and int(words[0]) + int(words[1]) > after
if sounding:
    sys.exit("FAIL: mode %d: notes %s left sounding" % (mode, sorted(sounding)))
if mode != 3 and later == 0:
    sys.exit("FAIL: mode %d: no notes after the keys" % mode)
print("mode %d: well-formed, %d note-ons after the keys" % (mode, later))
CHECK
done

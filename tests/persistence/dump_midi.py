"""Prints every event of Standard MIDI Files as text, one line per event, read by mido.

For each file given: a line "file <type> <ticks per quarter> <tracks>", then one line per
event with its absolute tick:
  <tick> set_tempo <microseconds per quarter>
  <tick> time_signature <numerator> <denominator> <clocks per click> <32nds per quarter>
  <tick> track_name <name>
  <tick> note_on|note_off <channel 1-16> <note> <velocity>
  <tick> end_of_track
Any other event is printed with all its fields, so that it shows up in a comparison.
"""
import sys

import mido


def describe(message):
    if message.type == "set_tempo":
        return f"set_tempo {message.tempo}"
    if message.type == "time_signature":
        return (f"time_signature {message.numerator} {message.denominator} "
                f"{message.clocks_per_click} {message.notated_32nd_notes_per_beat}")
    if message.type == "track_name":
        return f"track_name {message.name}"
    if message.type in ("note_on", "note_off"):
        return f"{message.type} {message.channel + 1} {message.note} {message.velocity}"
    if message.type == "end_of_track":
        return "end_of_track"
    return repr(message)


def main(paths):
    for path in paths:
        midi = mido.MidiFile(path)
        print(f"file {midi.type} {midi.ticks_per_beat} {len(midi.tracks)}")
        for track in midi.tracks:
            tick = 0
            for message in track:
                tick += message.time
                print(f"{tick} {describe(message)}")


if __name__ == "__main__":
    main(sys.argv[1:])

"""Checks a MIDI file exported from a fresh TAVRO against the processor's first phrase.

The expected events are derived here from the phrase as written in the notation of degrees
with r (rest), a (accent) and s (slide), and from the musical rules (C Phrygian dominant in the
Mid register, gate 65, no swing, 960 ticks per quarter), without any of the program's code.
The file is read with mido.

Usage: first_phrase_midi.py <file.mid> <tempo in BPM>
"""
import sys

import mido

FIRST_PHRASE = ("0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a "
                "0 2s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0 2as").split()
PHRYGIAN_DOMINANT = [0, 1, 4, 5, 7, 8, 10]
STEP = 240
GATE_TICKS = 156   # 65 % of a sixteenth
SLIDE_OVERLAP = 12


def pitch(degree):
    return 48 + 12 * (degree // 7) + PHRYGIAN_DOMINANT[degree % 7]


def expected_notes():
    steps = [(int(w.rstrip("ras")), "r" in w, "a" in w, "s" in w) for w in FIRST_PHRASE]
    notes = []
    for j, (degree, rest, accent, slide) in enumerate(steps):
        if rest:
            continue
        on = STEP * j
        following = steps[j + 1] if j + 1 < len(steps) else None
        next_sounds = following is not None and not following[1]
        if slide and next_sounds:
            off = on + STEP + SLIDE_OVERLAP
        else:
            off = on + GATE_TICKS
        if next_sounds and pitch(following[0]) == pitch(degree):
            off = min(off, on + STEP)
        notes.append((on, off, pitch(degree), 118 if accent else 88))
    return sorted(notes)


def read_notes(path):
    midi = mido.MidiFile(path)
    assert midi.type == 0 and len(midi.tracks) == 1 and midi.ticks_per_beat == 960, "format"
    tick, sounding, notes, tempo, end = 0, {}, [], None, None
    for message in midi.tracks[0]:
        tick += message.time
        if message.type == "set_tempo":
            tempo = message.tempo
        elif message.type == "note_on" and message.velocity > 0:
            assert message.channel == 0, "channel 1 only"
            sounding[message.note] = (tick, message.velocity)
        elif message.type in ("note_off", "note_on"):
            start, velocity = sounding.pop(message.note)
            notes.append((start, tick, message.note, velocity))
        elif message.type == "end_of_track":
            end = tick
    assert not sounding, "every note ends"
    return sorted(notes), tempo, end


def main(path, bpm):
    notes, tempo, end = read_notes(path)
    problems = []
    if tempo != 60000000 // bpm:
        problems.append(f"tempo {tempo}, expected {60000000 // bpm}")
    if end != STEP * len(FIRST_PHRASE):
        problems.append(f"end of track at {end}")
    if notes != expected_notes():
        problems.append(f"notes differ:\n  file     {notes}\n  expected {expected_notes()}")
    if problems:
        print("\n".join(problems))
        return 1
    print(f"{len(notes)} notes as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2])))

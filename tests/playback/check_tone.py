"""Checks which preview tone the plug-in played, from the audio and MIDI the capture client
recorded: in each note held long enough, after the previous note's release and the attack,
the weight of the second harmonic against the fundamental tells the tones apart ("Soft pluck"
0.24, "Bright pluck" 0.5, "Pure sine" none).

Arguments: capture file (its audio beside it, with ".f32" appended), sample rate, tone label.
"""
import array
import math
import sys

SECOND_HARMONIC = {"Soft pluck": 0.24, "Bright pluck": 0.5, "Pure sine": 0.0}
TOLERANCE = 0.06
SETTLED = 8000  # samples after a note-on: the previous note has faded, this one is at full level


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def amplitude(samples, hz, rate):
    """Goertzel amplitude of one frequency over the samples."""
    coefficient = 2.0 * math.cos(2.0 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coefficient * s1 - s2, s1
    return math.sqrt(max(s1 * s1 + s2 * s2 - coefficient * s1 * s2, 0.0)) * 2.0 / len(samples)


def held_notes(path):
    """(note, on frame, off frame) of the notes that sounded alone, and the audio's first frame."""
    notes, sounding, audio_start = [], {}, None
    for line in open(path):
        words = line.split()
        if words[0] == "audio":
            audio_start = int(words[1])
        elif words[0] not in ("rolling", "stopped"):
            time, status, note, velocity = int(words[0]) + int(words[1]), int(words[2], 16), int(words[3], 16), int(words[4], 16)
            if status & 0xF0 == 0x90 and velocity:
                sounding[note] = time
            elif note in sounding:
                on = sounding.pop(note)
                if not sounding:
                    notes.append((note, on, time))
    if audio_start is None:
        fail("no audio was recorded")
    return notes, audio_start


def main():
    capture, rate, label = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    audio = array.array("f")
    with open(capture + ".f32", "rb") as f:
        audio.frombytes(f.read())
    notes, audio_start = held_notes(capture)

    weights = []
    for note, on, off in notes:
        begin, end = on + SETTLED - audio_start, off - audio_start
        if end - begin < 4000 or end > len(audio):
            continue
        hz = 440.0 * 2.0 ** ((note - 69) / 12.0)
        window = audio[begin:end]
        weights.append(amplitude(window, 2.0 * hz, rate) / amplitude(window, hz, rate))
    if len(weights) < 2:
        fail("only %d notes were held long enough to measure" % len(weights))

    expected = SECOND_HARMONIC[label]
    if any(abs(w - expected) > TOLERANCE for w in weights):
        fail("%s: second harmonic weights %s, expected %.2f" % (label, ["%.3f" % w for w in weights], expected))
    print("ok: %s, second harmonic weights %s" % (label, ["%.3f" % w for w in weights]))


main()

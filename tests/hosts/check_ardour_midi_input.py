"""Checks what TAVRO sent in headless Ardour in each MIDI input mode while a MIDI region of four
chord roots, one per bar, played into it, with the mode rules of the jalv end-to-end check.

The session plays 128 BPM in 4/4 at 48 kHz; the region starts at the session's start, so the
keys' beats give their transport samples. Ardour itself sends note-offs with velocity 64 for the
notes it knows to be sounding when the transport stops; TAVRO's own have velocity 0.

Usage:
  check_ardour_midi_input.py keys                     prints the bars to play, then the keys as
                                                      the session script takes them
  check_ardour_midi_input.py <phrase> <session log>   phrase: as the phrase printer's --degrees
                                                      gives it; session log: the session
                                                      script's "region" and "event" lines
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playback"))
import check_midi_input as rules  # noqa: E402

RATE = 48000
TEMPO = 128.0
BEAT_SAMPLES = RATE * 60.0 / TEMPO
ROOTS = (45, 41, 43, 40)  # A2, F2, G2, E2
# Each root from the start of its bar to a sixteenth before the next.
KEY_BEATS = 3.75
MODES = 4


def keys():
    """(press sample, release sample, key) of the region's notes, as the jalv check reads them."""
    return [(round(4 * i * BEAT_SAMPLES), round((4 * i + KEY_BEATS) * BEAT_SAMPLES), root)
            for i, root in enumerate(ROOTS)]


def read_log(path):
    """Per mode, (sample, note, velocity) of what TAVRO sent while the transport rolled and
    after it stopped, velocity 0 for a note-off."""
    sent = {mode: ([], []) for mode in range(MODES)}
    for line in open(path):
        words = line.split()
        if words[0] == "region":
            if words[2:] != ["0", "0"]:
                rules.fail("the region of mode %s is at sample %s from sample %s of its source, not at 0"
                           % (words[1], words[2], words[3]))
            continue
        mode, sample, status, note, velocity = (int(w) for w in words[1:])
        if status & 0x0F != 0:
            rules.fail("mode %d: a message on MIDI channel %d" % (mode, (status & 0x0F) + 1))
        kind = status & 0xF0
        if kind == 0x80 and velocity == 64:
            continue
        if kind == 0x90 and velocity > 0:
            if velocity not in (88, 118):
                rules.fail("mode %d: note-on velocity %d (a key coming through?): %s" % (mode, velocity, line.strip()))
        elif kind in (0x80, 0x90):
            velocity = 0
        else:
            rules.fail("mode %d: not a note message: %s" % (mode, line.strip()))
        sent[mode][0 if sample >= 0 else 1].append((sample, note, velocity))
    return sent


def main():
    if sys.argv[1] == "keys":
        print(len(ROOTS), " ".join("%g:%g:%d" % (4 * i, KEY_BEATS, root) for i, root in enumerate(ROOTS)))
        return
    phrase = rules.read_phrase(sys.argv[1])
    sent = read_log(sys.argv[2])
    for mode in range(MODES):
        rolling, after = sent[mode]
        rules.check_mode(phrase, keys(), mode, rolling, after, BEAT_SAMPLES / 4)
    print("PASS")


if __name__ == "__main__":
    main()

"""Checks what the plug-in sent in each MIDI input mode while a region of four chord roots played
into it (the key player's schedule), against the host's transport frames:

- every message a note on channel 1 with the plug-in's own velocities (the keys, played at
  velocity 100, never come through), each note-off ending a sounding note, none left sounding;
- each note-on on the step grid with the pitch the mode gives: Off the phrase as written,
  Transpose the phrase moved by the key minus the root, Follow scale the phrase moved by the
  key's degree of the phrase's scale (a key outside the scale taking the degree below);
  Play while held only while a key is held, from the phrase's first step at the key;
- notes in every bar of the region.

Arguments: work folder (phrase.txt, schedule.txt, capture<mode>.txt), sample rate, tempo.
"""
import os
import sys

GRID_TOLERANCE = 2  # frames


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def read_phrase(path):
    phrase = {"degrees": []}
    for line in open(path):
        words = line.split()
        if words[0] == "root":
            phrase["root"] = int(words[1])
        elif words[0] == "scale":
            phrase["offsets"] = [int(w) for w in words[1:]]
        elif words[0] == "step":
            phrase["degrees"].append(int(words[3]))
    return phrase


def note_of(phrase, degree):
    count = len(phrase["offsets"])
    return phrase["root"] + 12 * (degree // count) + phrase["offsets"][degree % count]


def degree_of_key(phrase, key):
    """The highest degree whose pitch is at or below the key."""
    degree = -64
    while note_of(phrase, degree + 1) <= key:
        degree += 1
    return degree


def read_keys(path):
    """(press frame, release frame, key) of each key of the region, in order."""
    presses, keys = {}, []
    for line in open(path):
        frame, status, note, _ = (int(w) for w in line.split())
        if status == 0x90:
            presses[note] = frame
        else:
            keys.append((presses.pop(note), frame, note))
    return sorted(keys)


def read_notes(path):
    """(frame, note, velocity) of every message sent while the transport rolled, and of those
    after it stopped; velocity 0 stands for a note-off. Also the frame where the transport
    stopped, None if the capture never saw it stop."""
    rolling, after, state, stopped_at = [], [], None, None
    for line in open(path):
        words = line.split()
        if words[0] in ("rolling", "stopped"):
            state = words[0]
            if state == "stopped":
                stopped_at = int(words[1])
            continue
        if words[0] == "audio":
            continue
        if len(words) != 5:
            fail("not a three-byte message: " + line.strip())
        frame = int(words[0]) + int(words[1])
        status, note, velocity = (int(w, 16) for w in words[2:])
        if status & 0x0F != 0:
            fail("message on MIDI channel %d: %s" % ((status & 0x0F) + 1, line.strip()))
        kind = status & 0xF0
        if kind == 0x90 and velocity > 0:
            if velocity not in (88, 118):
                fail("note-on velocity %d (a key coming through?): %s" % (velocity, line.strip()))
        elif kind in (0x80, 0x90):
            velocity = 0
        else:
            fail("not a note message: " + line.strip())
        (rolling if state == "rolling" else after).append((frame, note, velocity))
    return rolling, after, stopped_at


def check_pairs(notes, mode):
    sounding = set()
    for frame, note, velocity in notes:
        if velocity > 0:
            if note in sounding:
                fail("mode %d: note-on of sounding note %d at %d" % (mode, note, frame))
            sounding.add(note)
        elif note not in sounding:
            fail("mode %d: note-off of %d at %d, which does not sound (a note-off with another pitch than its note-on?)"
                 % (mode, note, frame))
        else:
            sounding.discard(note)
    if sounding:
        fail("mode %d: notes %s left sounding" % (mode, sorted(sounding)))


def key_at(keys, frame):
    """The key in force at a frame: the last one pressed at or before it (latched)."""
    current = None
    for press, _, key in keys:
        if press <= frame:
            current = key
    return current


def held_key_at(keys, frame):
    for press, release, key in keys:
        if press <= frame < release:
            return press, key
    return None


def expected_pitch(phrase, keys, mode, frame, step_frames):
    """The pitch a note-on at this frame must have, or None where no note may start."""
    if mode == 3:
        held = held_key_at(keys, frame)
        if held is None:
            return None
        press, key = held
        step = round((frame - press) / step_frames)
        return note_of(phrase, phrase["degrees"][step % len(phrase["degrees"])]) + key - phrase["root"]

    step = round(frame / step_frames)
    degree = phrase["degrees"][step % len(phrase["degrees"])]
    key = key_at(keys, frame)
    if mode == 0 or key is None:
        return note_of(phrase, degree)
    if mode == 1:
        return note_of(phrase, degree) + key - phrase["root"]
    return note_of(phrase, degree + degree_of_key(phrase, key))


def on_grid(frame, origin, step_frames):
    offset = (frame - origin) % step_frames
    return offset <= GRID_TOLERANCE or offset >= step_frames - GRID_TOLERANCE


def check_mode(phrase, keys, mode, rolling, after, step_frames):
    """rolling and after: (frame, note, velocity) of what one mode sent while the transport
    rolled and after it stopped, velocity 0 for a note-off; frames on the keys' clock."""
    check_pairs(rolling + after, mode)
    bars_with_notes = set()
    for frame, note, velocity in rolling:
        if velocity == 0:
            continue
        held = held_key_at(keys, frame)
        origin = held[0] if mode == 3 and held else 0
        if not on_grid(frame, origin, step_frames):
            fail("mode %d: note-on of %d at frame %d is off the step grid" % (mode, note, frame))
        expected = expected_pitch(phrase, keys, mode, frame, step_frames)
        if expected is None:
            fail("mode %d: note-on of %d at frame %d while no key is held" % (mode, note, frame))
        if note != expected:
            fail("mode %d: note-on of %d at frame %d, expected %d" % (mode, note, frame, expected))
        for index, (press, release, _) in enumerate(keys):
            if press <= frame < release:
                bars_with_notes.add(index)
    if bars_with_notes != set(range(len(keys))):
        fail("mode %d: notes only under the keys %s" % (mode, sorted(bars_with_notes)))
    print("mode %d: %d note-ons follow the keys" % (mode, sum(1 for m in rolling if m[2] > 0)))


def main():
    work, rate, tempo = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    step_frames = rate * 60.0 / tempo / 4
    phrase = read_phrase(os.path.join(work, "phrase.txt"))
    keys = read_keys(os.path.join(work, "schedule.txt"))

    # Whatever the host does after the region, the region itself must have been played to its
    # last key: a key still held at the stop keeps Play while held sounding.
    last_key_frame = max(release for _, release, _ in keys)
    for mode in range(4):
        rolling, after, stopped_at = read_notes(os.path.join(work, "capture%d.txt" % mode))
        if stopped_at is None or stopped_at <= last_key_frame:
            fail("mode %d: the transport stopped at frame %s, before the region's last key at %d"
                 % (mode, stopped_at, last_key_frame))
        check_mode(phrase, keys, mode, rolling, after, step_frames)


if __name__ == "__main__":
    main()

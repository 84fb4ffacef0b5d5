"""Checks the plug-in's MIDI output as the capture client recorded it against the host's
transport: notes on channel 1 with velocity 88 or 118, each note-on on the step grid of the
host's tempo (counted from transport frame 0) with the pitches and accent of that step of the
default phrase, and every sounding note ended in the first block after each stop.

Arguments: capture file, phrase listing (from the phrase printer), sample rate.
"""
import sys

GRID_TOLERANCE = 2  # frames


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def read_phrase(path):
    phrase = {"steps": []}
    for line in open(path):
        words = line.split()
        if words[0] == "step":
            phrase["steps"].append({"accent": words[3] == "1", "notes": [int(n) for n in words[5:]]})
        else:
            phrase[words[0]] = int(words[1])
    return phrase


def note_message(words, line):
    """(frame, offset, note, velocity) of a message line; velocity 0 stands for a note-off."""
    if len(words) != 5:
        fail("not a three-byte message: " + line)
    frame, offset = int(words[0]), int(words[1])
    status, note, velocity = (int(w, 16) for w in words[2:])
    if status & 0x0F != 0:
        fail("message on MIDI channel %d: %s" % ((status & 0x0F) + 1, line))
    kind = status & 0xF0
    if kind == 0x90 and velocity > 0:
        if velocity not in (88, 118):
            fail("note-on velocity %d: %s" % (velocity, line))
        return frame, offset, note, velocity
    if kind in (0x80, 0x90):
        if velocity != 0:
            fail("note-off velocity %d: %s" % (velocity, line))
        return frame, offset, note, 0
    fail("not a note message: " + line)


def read_phases(path):
    """Splits the capture at the transport's starts: each phase has its tempo, the frame where
    it started rolling and where it stopped, and its messages while rolling and after the stop."""
    phases = []
    for line in open(path):
        line = line.strip()
        words = line.split()
        if words[0] == "rolling":
            if phases and phases[-1]["stop"] is None:
                fail("the tempo changed while the transport rolled")
            phases.append({"start": int(words[1]), "bpm": float(words[2]), "stop": None, "rolling": [], "after": []})
        elif words[0] == "stopped":
            if not phases:
                fail("the transport stopped before it rolled")
            phases[-1]["stop"] = int(words[1])
        else:
            if not phases:
                fail("MIDI before the transport rolled: " + line)
            phase = phases[-1]
            (phase["after"] if phase["stop"] is not None else phase["rolling"]).append(note_message(words, line))
    if not phases or phases[-1]["stop"] is None:
        fail("the capture does not end with a stopped transport")
    return phases


def step_of(phrase, index):
    return phrase["steps"][index % phrase["length"]]


def check_note_ons(phase, phrase, rate):
    """Returns how many note-ons fell on the grid. Off the grid, only a note restarted at the
    first frame of a block is allowed: at the start of the phase or right after a forced
    note-off of the same note (the host moved), and only with a pitch of a step under way."""
    step_frames = rate * 60.0 / phase["bpm"] / 4.0
    on_grid = 0
    previous = None
    for frame, offset, note, velocity in phase["rolling"]:
        time = frame + offset
        if velocity:
            index = round(time / step_frames)
            if abs(time - index * step_frames) <= GRID_TOLERANCE:
                step = step_of(phrase, index)
                if note not in step["notes"] or velocity != (118 if step["accent"] else 88):
                    fail("note %d velocity %d at frame %d, on step %d with notes %s, accent %s"
                         % (note, velocity, time, index % phrase["length"], step["notes"], step["accent"]))
                on_grid += 1
            else:
                restarted = offset == 0 and (time == phase["start"] or previous == (time, note, 0))
                under_way = [step_of(phrase, int(time // step_frames) - back) for back in (0, 1)]
                if not restarted or not any(note in s["notes"] for s in under_way):
                    fail("note %d at frame %d is %.1f frames off the grid of %.1f frames at %g BPM"
                         % (note, time, time - index * step_frames, step_frames, phase["bpm"]))
        previous = (time, note, velocity)
    return on_grid


def sounding_after(messages):
    sounding = set()
    for _, _, note, velocity in messages:
        if velocity:
            sounding.add(note)
        else:
            sounding.discard(note)
    return sounding


def check_stop(phase):
    sounding = sounding_after(phase["rolling"])
    ended = [m for m in phase["after"] if m[0] + m[1] == phase["stop"] and m[3] == 0]
    if sorted(m[2] for m in ended) != sorted(sounding) or len(ended) != len(phase["after"]):
        fail("at the stop (frame %d) the notes %s sounded; after it came %s"
             % (phase["stop"], sorted(sounding), phase["after"]))
    return len(sounding)


def main():
    capture, phrase_path, rate = sys.argv[1], sys.argv[2], float(sys.argv[3])
    phrase = read_phrase(phrase_path)
    if phrase["swing"] != 0:
        fail("the grid check assumes a phrase without swing")

    phases = read_phases(capture)
    on_grid = [check_note_ons(phase, phrase, rate) for phase in phases]
    if on_grid[0] < 16:
        fail("only %d notes on the grid in the first phase" % on_grid[0])
    ended = [check_stop(phase) for phase in phases]
    if ended[-1] == 0:
        fail("no note sounded at the last stop, so nothing showed that stopping ends notes")
    print("ok: %s notes on the grid, %s notes ended by the stops" % (on_grid, ended))


main()

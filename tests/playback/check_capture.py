"""Checks the plug-in's MIDI output as the capture client recorded it against the host's
transport: notes on channel 1 with velocity 88 or 118, each note-on on the step grid of the
host's own bar and beat with the pitches and accent of that step of the default phrase, notes
on the grid in every stretch of the host's timeline (between starts, tempo changes, jumps and
stops), and every sounding note ended at each jump and in the first block after each stop.

Arguments: capture file, phrase listing (from the phrase printer), sample rate, and what the
scenario must also show: "stop-ends-a-note" (a note sounded at the last stop), "chases" (every
start after the first, at a step whose note is under way, begins with that note).
"""
import sys

from phrase_dump import read_phrase

GRID_TOLERANCE = 2  # frames
MIN_NOTES_PER_STEP = 0.25  # on the grid, in every stretch of the host's timeline


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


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


def read_phases(path, rate):
    """Splits the capture at the transport's starts: each phase has the frame where it stopped,
    its messages while rolling and after the stop, and its segments: the host's timeline from
    where it started rolling, changed tempo or jumped, each with its frame, tempo, the host's
    position there in quarter notes, and what began it ("start", "tempo" or "jump")."""
    phases = []
    for line in open(path):
        line = line.strip()
        words = line.split()
        if words[0] == "rolling":
            frame, bpm, quarter_notes = int(words[1]), float(words[2]), float(words[3])
            if phases and phases[-1]["stop"] is None:
                previous = phases[-1]["segments"][-1]
                continued = quarter_notes_at(previous, frame, rate)
                kind = "tempo" if abs(continued - quarter_notes) < 1e-6 else "jump"
                phases[-1]["segments"].append({"start": frame, "bpm": bpm, "qn": quarter_notes, "kind": kind})
            else:
                phases.append({"segments": [{"start": frame, "bpm": bpm, "qn": quarter_notes, "kind": "start"}],
                               "stop": None, "rolling": [], "after": []})
        elif words[0] == "audio":
            continue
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


def quarter_notes_at(segment, time, rate):
    return segment["qn"] + (time - segment["start"]) * segment["bpm"] / (60.0 * rate)


def segment_at(phase, time):
    return [s for s in phase["segments"] if s["start"] <= time][-1]


def step_of(phrase, index):
    return phrase["steps"][index % phrase["length"]]


def check_note_ons(phase, phrase, rate):
    """Counts the note-ons on the host's step grid per segment. Off the grid, only a note
    restarted at the first frame of a start or a jump of the host's timeline is allowed, and
    only with a pitch of a step under way there."""
    on_grid = [0] * len(phase["segments"])
    for frame, offset, note, velocity in phase["rolling"]:
        if not velocity:
            continue
        time = frame + offset
        segment = segment_at(phase, time)
        steps = quarter_notes_at(segment, time, rate) * 4.0
        step_frames = rate * 60.0 / segment["bpm"] / 4.0
        index = round(steps)
        if abs(steps - index) * step_frames <= GRID_TOLERANCE:
            step = step_of(phrase, index)
            if note not in step["notes"] or velocity != (118 if step["accent"] else 88):
                fail("note %d velocity %d at frame %d, on step %d with notes %s, accent %s"
                     % (note, velocity, time, index % phrase["length"], step["notes"], step["accent"]))
            on_grid[phase["segments"].index(segment)] += 1
        else:
            restarted = offset == 0 and time == segment["start"] and segment["kind"] != "tempo"
            under_way = [step_of(phrase, int(steps // 1) - back) for back in (0, 1)]
            if not restarted or not any(note in s["notes"] for s in under_way):
                fail("note %d at frame %d is %.1f frames off the host's grid of %.1f frames at %g BPM"
                     % (note, time, (steps - index) * step_frames, step_frames, segment["bpm"]))
    return on_grid


def check_jumps(phase):
    """At a jump of the host's timeline every note that sounded ends at the jump's frame."""
    for segment in phase["segments"]:
        if segment["kind"] != "jump":
            continue
        before = [m for m in phase["rolling"] if m[0] + m[1] < segment["start"]]
        at = [m for m in phase["rolling"] if m[0] + m[1] == segment["start"] and m[3] == 0]
        if sorted(m[2] for m in at) != sorted(sounding_after(before)):
            fail("at the jump to frame %d the notes %s sounded; ended there: %s"
                 % (segment["start"], sorted(sounding_after(before)), at))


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
    capture, phrase_path, rate, demands = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4:]
    phrase = read_phrase(phrase_path)
    if phrase["swing"] != 0:
        fail("the grid check assumes a phrase without swing")

    phases = read_phases(capture, rate)
    on_grid = [check_note_ons(phase, phrase, rate) for phase in phases]
    for phase, counts in zip(phases, on_grid):
        check_jumps(phase)
        ends = [s["start"] for s in phase["segments"][1:]] + [phase["stop"]]
        for segment, count, end in zip(phase["segments"], counts, ends):
            steps = (end - segment["start"]) / (rate * 60.0 / segment["bpm"] / 4.0)
            if count < int(steps * MIN_NOTES_PER_STEP):
                fail("only %d notes on the grid from frame %d to %d at %g BPM"
                     % (count, segment["start"], end, segment["bpm"]))
    ended = [check_stop(phase) for phase in phases]
    if "stop-ends-a-note" in demands and ended[-1] == 0:
        fail("no note sounded at the last stop, so nothing showed that stopping ends notes")
    if "chases" in demands:
        for phase in phases[1:]:
            start = phase["segments"][0]["start"]
            if not any(m[0] + m[1] == start and m[3] for m in phase["rolling"]):
                fail("no note chased at frame %d, where the host started anew" % start)
    print("ok: notes on the grid per phase and stretch of the host's timeline %s, notes ended by the stops %s"
          % (on_grid, ended))


main()

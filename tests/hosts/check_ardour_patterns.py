"""Checks what TAVRO sent in headless Ardour while the pattern that plays was switched, as the
logging processor after TAVRO saw it with its transport samples (see ardour_patterns.lua).

TAVRO holds the test bank (tavro_test_bank): A and B two different four-bar phrases, the rest
empty; A's notes of the last steps of bars 1 and 2 slide into the next step, across the bar line.
The session plays 128 BPM in 4/4 at 48 kHz from its start; A plays bars 1 and 2, B bars 3 and 4,
A again bar 5 and the empty C bar 6. A pattern plays in step with the song position: from the
step the position gives modulo its length, so B begins at its step 32 and A again at its step 0.
Each switch is asked for before its bar line: by automation of "Pattern" a few milliseconds
before it (the lane's points, as Ardour holds them, must lie there), or by a program change
inside the bar before it (the first on MIDI channel 10, the others on channel 1). Checks, note by
note: exactly the note-ons of the playing pattern's steps, each on its first sample (within one),
and of a note of the pattern switched to that is under way at the bar line (its step before
slides into the next), from the bar line; nothing while the empty C plays; no note-on for a
sounding note; every note ends with TAVRO's own note-off where its pattern ends it, or at the
switch's bar line when it would sound on across it (within one sample); some note does. Ardour itself sends note-offs with velocity 64 for the notes it
knows to be sounding when it stops; TAVRO's own have velocity 0.

Usage:
  check_ardour_patterns.py plan <automation|programs>   prints the end sample and the switches as
                                                        the session script takes them
  check_ardour_patterns.py <pattern folder> <log>      pattern folder: A.txt ... H.txt as
                                                        tavro_test_bank prints them; log: the
                                                        session script's "automation" and
                                                        "event" lines
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playback"))
from phrase_dump import read_phrase  # noqa: E402

RATE = 48000
TEMPO = 128.0
BEAT_SAMPLES = RATE * 60.0 / TEMPO
STEP = 0.25
BAR = 4.0
PATTERN_NAMES = "ABCDEFGH"
# (bar line in quarter notes, pattern) of each switch; A plays from the start.
SWITCHES = ((8.0, 1), (16.0, 0), (20.0, 2))
END_BEAT = 24.0
AUTOMATION_LEAD = 0.005  # seconds before the bar line
# (quarter note, status, program): a program change inside the bar before each switch's bar line.
PROGRAM_CHANGES = ((6.0, 0xC9, 1), (14.5, 0xC0, 0), (18.5, 0xC0, 2))
TOLERANCE = 1.0  # samples


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def sample_at(beat):
    return beat * BEAT_SAMPLES


def first_sample_at(beat):
    return math.ceil(sample_at(beat) - 1e-7)


def plan(kind):
    if kind == "automation":
        switches = ["%d:%d" % (round(sample_at(line) - AUTOMATION_LEAD * RATE), pattern) for line, pattern in SWITCHES]
    elif kind == "programs":
        switches = ["%d:%d:%d" % (round(sample_at(beat)), status, program) for beat, status, program in PROGRAM_CHANGES]
    else:
        fail("unknown plan " + kind)
    print(round(sample_at(END_BEAT)), " ".join(switches))


def segments():
    """(first quarter note, end quarter note, pattern) of each stretch one pattern plays."""
    lines = [0.0] + [line for line, _ in SWITCHES] + [END_BEAT]
    patterns = [0] + [pattern for _, pattern in SWITCHES]
    return [(lines[i], lines[i + 1], patterns[i]) for i in range(len(patterns))]


def read_patterns(folder):
    """The patterns the switches play, by index; None for an empty one."""
    patterns = {}
    for _, _, pattern in segments():
        phrase = read_phrase(os.path.join(folder, PATTERN_NAMES[pattern] + ".txt"))
        if phrase["filled"] and phrase["swing"] != 0:
            fail("this check knows only straight sixteenths")
        patterns[pattern] = phrase if phrase["filled"] else None
    return patterns


def step_notes(phrase, index, start, end):
    """The notes of the step `index` steps from the song's start, of the pattern that plays from
    quarter note `start` to `end`, that sound from `start` on: (quarter note of the note-on, of
    its end or None, note, velocity, whether the switch at `end` ends it). A note under way at
    `start` starts there; the switch to the next pattern ends a note that would sound on."""
    notes = []
    step_index = index % phrase["length"]
    step = phrase["steps"][step_index]
    for note, phrase_end in zip(step["notes"], step["ends"]):
        note_end = (index - step_index) * STEP + phrase_end
        if note_end <= start:
            continue
        cut = end < END_BEAT and note_end > end
        note_end = end if cut else note_end
        notes.append((max(index * STEP, start), note_end if note_end <= END_BEAT else None, note,
                      118 if step["accent"] else 88, cut))
    return notes


def expected_notes(patterns):
    """Every note the patterns must send, as step_notes gives them: each step of the playing
    pattern where the song position puts it, after the notes of the step before (only a slide
    holds a note past the next onset) that are under way where the pattern begins to play."""
    played = []
    for start, end, pattern in segments():
        phrase = patterns[pattern]
        if phrase is None:
            continue
        index = round(start / STEP) - 1
        while index * STEP < end:
            played += step_notes(phrase, index, start, end)
            index += 1
    return played


def check_automation(points):
    """The automation lane as Ardour holds it: A from the start, then each switch's pattern from
    a point before its bar line, within twice the lead asked for."""
    if not points:
        return
    if points[0] != (0, 0) or len(points) != len(SWITCHES) + 1:
        fail("the automation lane holds %s, not A from the start and one point per switch" % points)
    for (sample, pattern), (line, expected) in zip(points[1:], SWITCHES):
        if pattern != expected or not sample_at(line) - 2 * AUTOMATION_LEAD * RATE <= sample < sample_at(line):
            fail("the automation lane has %s from sample %d, not %s shortly before the bar line at sample %d"
                 % (PATTERN_NAMES[pattern], sample, PATTERN_NAMES[expected], sample_at(line)))
    print("automation: %s" % ", ".join("%s from sample %d" % (PATTERN_NAMES[p], s) for s, p in points))


def read_log(path):
    """(transport sample or -1, note, velocity) of TAVRO's note messages in the order logged,
    velocity 0 for a note-off; checks the automation lane's points logged before them."""
    events = []
    points = []
    for line in open(path):
        if line.startswith("automation"):
            points.append(tuple(int(word) for word in line.split()[1:]))
            continue
        _, _, sample, status, note, velocity = line.split()
        status, velocity = int(status), int(velocity)
        if status & 0x0F != 0:
            fail("a message on MIDI channel %d: %s" % ((status & 0x0F) + 1, line.strip()))
        kind = status & 0xF0
        if kind == 0x80 and velocity == 64:
            continue
        if kind not in (0x80, 0x90):
            fail("a message other than a note: %s" % line.strip())
        events.append((int(sample), int(note), velocity if kind == 0x90 else 0))
    check_automation(points)
    return events


def notes(events):
    """(start sample, end sample or None, note, velocity) of every note, after checking that no
    note-on comes for a sounding note and no note-off for a silent one."""
    sounding = {}
    played = []
    for sample, note, velocity in events:
        if velocity:
            if note in sounding:
                fail("note-on for the sounding note %d at sample %d" % (note, sample))
            if sample < 0:
                fail("note-on %d while the transport stood" % note)
            sounding[note] = len(played)
            played.append([sample, None, note, velocity])
        elif note in sounding:
            played[sounding.pop(note)][1] = sample
        else:
            fail("note-off for the silent note %d at sample %d" % (note, sample))
    return [tuple(n) for n in played]


def check_each_pattern_plays(played, expected):
    """A pattern that must play and sends nothing at all most likely never reached TAVRO."""
    for start, end, pattern in segments():
        def within(beat):
            return start <= beat < end
        if any(within(note[0]) for note in expected) and not any(within(n[0] / BEAT_SAMPLES) for n in played):
            fail("TAVRO sent nothing from quarter note %g to %g, where %s plays: did it take the preset's bank?"
                 % (start, end, PATTERN_NAMES[pattern]))


def check_notes(played, expected):
    for i, (beat, end, note, velocity, _) in enumerate(expected):
        name = PATTERN_NAMES[pattern_at(beat)]
        if i >= len(played):
            fail("the notes end before quarter note %.2f, where %s plays note %d" % (beat, name, note))
        sample, played_end, played_note, played_velocity = played[i]
        if (played_note, played_velocity) != (note, velocity) or abs(sample - first_sample_at(beat)) > TOLERANCE:
            fail("played note %d velocity %d at sample %d (quarter note %.3f); %s has note %d velocity %d at quarter note %.2f"
                 % (played_note, played_velocity, sample, sample / BEAT_SAMPLES, name, note, velocity, beat))
        if end is not None and (played_end is None or abs(played_end - first_sample_at(end)) > TOLERANCE):
            fail("note %d of %s from quarter note %.2f ends at sample %s (quarter note %s), not at quarter note %.4f"
                 % (note, name, beat, played_end, "-" if played_end is None else "%.4f" % (played_end / BEAT_SAMPLES), end))
    if len(played) > len(expected):
        sample, _, note, _ = played[len(expected)]
        fail("note %d at sample %d (quarter note %.3f), where %s plays no more notes"
             % (note, sample, sample / BEAT_SAMPLES, PATTERN_NAMES[pattern_at(sample / BEAT_SAMPLES)]))


def pattern_at(beat):
    return [pattern for start, _, pattern in segments() if start <= beat][-1]


def report_cut_notes(expected):
    """The notes that a switch ended, which the checks above found ending at its bar line; the
    bank must have some, or nothing checked that a switch ends a note under way."""
    cut = [(beat, end, note) for beat, end, note, _, cut in expected if cut]
    if not cut:
        fail("no note of the test bank sounds across a switch's bar line")
    for beat, end, note in cut:
        print("note %d from quarter note %g ended by the switch at quarter note %g" % (note, beat, end))


def report(played):
    for bar in range(int(END_BEAT / BAR)):
        count = sum(1 for start, _, _, _ in played if bar * BAR <= start / BEAT_SAMPLES < (bar + 1) * BAR)
        print("bar %d: pattern %s, %d notes" % (bar + 1, PATTERN_NAMES[pattern_at(bar * BAR)], count))


def main():
    if sys.argv[1] == "plan":
        plan(sys.argv[2])
        return
    patterns = read_patterns(sys.argv[1])
    played = [n for n in notes(read_log(sys.argv[2])) if n[0] < first_sample_at(END_BEAT) - TOLERANCE]
    expected = expected_notes(patterns)
    check_each_pattern_plays(played, expected)
    check_notes(played, expected)
    report_cut_notes(expected)
    report(played)
    print("PASS")


if __name__ == "__main__":
    main()

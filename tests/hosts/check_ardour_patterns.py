"""Checks what TAVRO sent in headless Ardour while the pattern that plays was switched, as the
logging processor after TAVRO saw it with its transport samples (see ardour_patterns.lua).

TAVRO is a new instance: the default phrase in pattern A, pattern B empty. The session plays
128 BPM in 4/4 at 48 kHz from its start; A plays bars 1 and 2, B's silence bars 3 and 4 and A
again, from its start, bars 5 and 6. Each switch is asked for before its bar line: by automation
of "Pattern" a few milliseconds before it (the lane's points, as Ardour holds them, must lie
there), or by a program change inside the bar before it (one on MIDI channel 10, one on channel
1). Checks: exactly the note-ons of the playing pattern's steps,
each on its first sample (within one), counted from the bar line where that pattern began;
nothing while B plays; no note-on for a sounding note; every note ends with TAVRO's own note-off
within two steps and none sounds across a switch's bar line. Ardour itself sends
note-offs with velocity 64 for the notes it knows to be sounding when it stops; TAVRO's own have
velocity 0; the notes from the end of bar 6 on, which the stop may cut, count only for the check
of sounding notes.

Usage:
  check_ardour_patterns.py plan <automation|programs>   prints the end sample and the switches as
                                                        the session script takes them
  check_ardour_patterns.py <phrase listing> <log>      log: the session script's "automation"
                                                        and "event" lines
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
SWITCHES = ((8.0, 1), (16.0, 0))
END_BEAT = 24.0
AUTOMATION_LEAD = 0.005  # seconds before the bar line
# (quarter note, status, program): a program change inside the bar before each switch's bar line.
PROGRAM_CHANGES = ((6.0, 0xC9, 1), (14.5, 0xC0, 0))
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


def expected_note_ons(phrase):
    """(quarter note, note, velocity) of every note-on the patterns must send: A's phrase from
    the start of each stretch where A plays, nothing where the empty B plays."""
    if phrase["swing"] != 0:
        fail("this check knows only straight sixteenths")
    ons = []
    for start, end, pattern in segments():
        if pattern != 0:
            continue
        index = 0
        while start + index * STEP < end:
            step = phrase["steps"][index % len(phrase["steps"])]
            ons += [(start + index * STEP, note, 118 if step["accent"] else 88) for note in step["notes"]]
            index += 1
    return ons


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


def check_note_ons(played, phrase):
    expected = expected_note_ons(phrase)
    for i, (beat, note, velocity) in enumerate(expected):
        if i >= len(played):
            fail("the notes end before quarter note %.2f, where %s plays note %d"
                 % (beat, PATTERN_NAMES[pattern_at(beat)], note))
        sample, _, played_note, played_velocity = played[i]
        if (played_note, played_velocity) != (note, velocity) or abs(sample - first_sample_at(beat)) > TOLERANCE:
            fail("played note %d velocity %d at sample %d (quarter note %.3f); %s has note %d velocity %d at quarter note %.2f"
                 % (played_note, played_velocity, sample, sample / BEAT_SAMPLES, PATTERN_NAMES[pattern_at(beat)],
                    note, velocity, beat))
    if len(played) > len(expected):
        sample, _, note, _ = played[len(expected)]
        fail("note %d at sample %d (quarter note %.3f), where %s plays no more notes"
             % (note, sample, sample / BEAT_SAMPLES, PATTERN_NAMES[pattern_at(sample / BEAT_SAMPLES)]))


def pattern_at(beat):
    return [pattern for start, _, pattern in segments() if start <= beat][-1]


def check_note_ends(played):
    """Every note ends with TAVRO's own note-off, within two steps (a slide holds a note a little
    into the next step), and none sounds across a switch's bar line."""
    for start, end, note, _ in played:
        beat = start / BEAT_SAMPLES
        switch = next((line for line, _ in SWITCHES if beat < line), END_BEAT)
        if end is None or not start < end <= start + 2 * STEP * BEAT_SAMPLES:
            fail("note %d from quarter note %.3f ends at sample %s, not within two steps" % (note, beat, end))
        if end > first_sample_at(switch):
            fail("note %d from quarter note %.3f sounds on after the switch at quarter note %g" % (note, beat, switch))


def report(played):
    for bar in range(int(END_BEAT / BAR)):
        count = sum(1 for start, _, _, _ in played if bar * BAR <= start / BEAT_SAMPLES < (bar + 1) * BAR)
        print("bar %d: pattern %s, %d notes" % (bar + 1, PATTERN_NAMES[pattern_at(bar * BAR)], count))


def main():
    if sys.argv[1] == "plan":
        plan(sys.argv[2])
        return
    phrase = read_phrase(sys.argv[1])
    played = [n for n in notes(read_log(sys.argv[2])) if n[0] < first_sample_at(END_BEAT) - TOLERANCE]
    check_note_ons(played, phrase)
    check_note_ends(played)
    report(played)
    print("PASS")


if __name__ == "__main__":
    main()

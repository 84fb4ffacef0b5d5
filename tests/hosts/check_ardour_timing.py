"""Checks TAVRO's note messages in the runs of ardour_timing.lua, as the logging processor after
TAVRO saw them with their transport samples, against the session's constant tempo: in every run
each note-on falls on the sixteenth grid (within one sample, as the first sample at or after
its step) with the pitch and accent of that step of the default phrase; from the first note-on
of a run to its last, every note-on of the phrase comes exactly once (so nothing restarts); no
note-on for a sounding note. Off the grid only the note under way where a locate landed may
start, at the locate's sample.

Usage: check_ardour_timing.py <log> <phrase listing> <sample rate> <BPM> [<locate target sample>]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playback"))
from phrase_dump import read_phrase  # noqa: E402


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def read_runs(path):
    """(transport sample, note, velocity) per run in the order logged, velocity 0 for a note-off.
    Ardour itself sends note-offs with velocity 64 for the notes it knows to be sounding when it
    relocates or stops; TAVRO's own have velocity 0."""
    runs = {}
    order = []
    for line in open(path):
        words = line.split()
        if words[0] == "run":
            runs[words[1]] = []
            order.append(words[1])
            continue
        _, run, sample, status, note, velocity = words
        status, velocity = int(status), int(velocity)
        if status & 0x0F != 0:
            fail("%s: a message on MIDI channel %d" % (run, (status & 0x0F) + 1))
        kind = status & 0xF0
        if kind == 0x80 and velocity == 64:
            continue
        if kind not in (0x80, 0x90):
            fail("%s: a message other than a note: %s" % (run, line.strip()))
        runs[run].append((int(sample), int(note), velocity if kind == 0x90 else 0))
    return [(name, runs[name]) for name in order]


def step_notes(phrase, index):
    step = phrase["steps"][index % len(phrase["steps"])]
    return sorted((note, 118 if step["accent"] else 88) for note in step["notes"])


def check_segment(name, events, phrase, samples_per_step, locate_to, sounding):
    """Checks one stretch of the transport's timeline: a run from the start, or what followed a
    locate; `sounding` carries the notes sounding from one stretch into the next."""
    on_grid = {}
    largest_miss = 0.0
    for sample, note, velocity in events:
        if not velocity:
            sounding.discard(note)
            continue
        if note in sounding:
            fail("%s: note-on for the sounding note %d at sample %d" % (name, note, sample))
        sounding.add(note)
        if sample < 0:
            fail("%s: note-on %d while the transport stood" % (name, note))
        steps = sample / samples_per_step
        index = round(steps)
        miss = sample - index * samples_per_step
        if abs(miss) < 1.0:
            on_grid.setdefault(index, []).append((note, velocity))
            largest_miss = max(largest_miss, abs(miss))
        elif sample != locate_to or (note, velocity) not in step_notes(phrase, int(steps)):
            fail("%s: note %d at sample %d is %.1f samples off the grid of %.2f samples"
                 % (name, note, sample, miss, samples_per_step))
    if not on_grid:
        fail("%s: no note on the grid" % name)
    first, last = min(on_grid), max(on_grid)
    for index in range(first, last + 1):
        if sorted(on_grid.get(index, [])) != step_notes(phrase, index):
            fail("%s: step %d played %s, the phrase has %s"
                 % (name, index, sorted(on_grid.get(index, [])), step_notes(phrase, index)))
    if last - first < 16:
        fail("%s: notes on only %d steps" % (name, last - first + 1))
    print("%s: steps %d to %d on the grid (largest miss %.2f samples)" % (name, first, last, largest_miss))


def check_run(name, events, phrase, samples_per_step, locate_to):
    """A run from the start, split where the locate landed (the first event at or after it)."""
    jump = len(events)
    if locate_to is not None:
        jump = next((i for i, e in enumerate(events) if e[0] >= locate_to), None)
        if jump is None:
            fail("%s: nothing logged after the locate to sample %d" % (name, locate_to))
    sounding = set()
    check_segment(name + " from the start", events[:jump], phrase, samples_per_step, None, sounding)
    if locate_to is not None:
        check_segment(name + " after the locate", events[jump:], phrase, samples_per_step, locate_to, sounding)


def main():
    log, phrase_path, rate, bpm = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    locate_to = int(sys.argv[5]) if len(sys.argv) > 5 else None
    phrase = read_phrase(phrase_path)
    if phrase["swing"] != 0:
        fail("the grid check assumes a phrase without swing")
    runs = read_runs(log)
    if not runs:
        fail("no run was logged")
    for name, events in runs:
        check_run(name, events, phrase, rate * 60.0 / bpm / 4.0, locate_to)
    print("PASS")


main()

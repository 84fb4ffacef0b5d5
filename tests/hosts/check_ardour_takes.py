"""Checks what headless Ardour recorded from TAVRO's MIDI output, read by mido, and the plug-in
state that Ardour saved.

The session plays 128 BPM in 4/4 up to quarter note 8 (bar 3), then 150 BPM. Ardour writes a
take with the transport's start at tick 0 and its times in quarter notes (whatever the tempo),
so the sixteenth grid is every quarter of the file's ticks per quarter note; Ardour keeps
recorded times to 1/1920 of a quarter note, which is the tolerance.

The reopened session also plays, not recording, with a relocate while playing and then a loop
range; a logging processor after TAVRO on its track logs what TAVRO sent, with samples counted
by that processor. Checks there: the notes on the grid, no note-on for a sounding note, the
note under way at the new position chased at the relocate and at the start of every pass.

Checks of each take: every note message on channel 1; note-on velocities 88 or 118; no note-on
for a pitch that is already sounding and no note-off for a silent one; exactly the note-ons of
the default phrase, step by step on the grid (so no restarted notes), from the second step up
to the step at which the transport stopped (the session has latency, and the first step falls
into Ardour's latency pre-roll, when the recording track does not record yet); that last note
ends before its gate would have ended it (the stop ended it) and no note is left sounding.
Then the second take (from the reopened session) plays the same notes as the first, and both
saved states hold the level set through Ardour and the same phrase.

Usage:
  check_ardour_takes.py positions                    prints, in the session script's order, the
                                                     transport samples of the stop and of the
                                                     relocate, the loop range in Ardour's
                                                     superclock and the loop passes
  check_ardour_takes.py <folder> <vst3|lv2> <part>   part: all, before-tempo-change or
                                                     after-tempo-change
"""
import base64
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

import mido
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playback"))
from phrase_dump import read_phrase  # noqa: E402

RATE = 48000
TEMPO_CHANGE_BEAT = 8.0
TEMPI = (128.0, 150.0)
STEP = 0.25
# The transport is asked to stop just after a sixteenth with a note: step 24 of the phrase's
# second repetition; the stop lands within two cycles, well inside that note's gate.
STOP_STEP_BEAT = 14.0
STOP_AFTER = 0.01
LEVEL = 0.3
# The relocate run jumps from about beat 2 into the note of step 20 (beats 5 to 5.1625).
RELOCATE_AT, RELOCATE_TO, RELOCATE_UNTIL = 2.0, 5.05, 6.6
# The loop range starts inside the note of step 4 (beats 1 to 1.1625).
LOOP = (1.05, 3.0)
LOOP_PASSES = 3
RESOLUTION = 1.0 / 1920.0


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def sample_at(beat):
    if beat < TEMPO_CHANGE_BEAT:
        return beat * 60.0 * RATE / TEMPI[0]
    return TEMPO_CHANGE_BEAT * 60.0 * RATE / TEMPI[0] + (beat - TEMPO_CHANGE_BEAT) * 60.0 * RATE / TEMPI[1]


def read_take(path):
    """(beat, note, velocity) of every note message, velocity 0 for a note-off; mido's view."""
    midi = mido.MidiFile(path)
    events = []
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type not in ("note_on", "note_off"):
                continue
            if message.channel != 0:
                fail("%s: a note message on MIDI channel %d" % (path, message.channel + 1))
            velocity = message.velocity if message.type == "note_on" else 0
            events.append((tick / midi.ticks_per_beat, message.note, velocity))
    return events


def phrase_note_ons(phrase, last_beat):
    """The default phrase's note-ons (beat, note, velocity) from beat 0 to last_beat."""
    if phrase["swing"] != 0:
        fail("the phrase printer gave swing %d; this check knows only straight sixteenths" % phrase["swing"])
    steps = phrase["steps"]
    ons = []
    index = 0
    while index * STEP <= last_beat + RESOLUTION:
        step = steps[index % len(steps)]
        for note in step["notes"]:
            ons.append((index * STEP, note, 118 if step["accent"] else 88))
        index += 1
    return ons


def in_part(beat, part):
    if beat < STEP:
        return False
    if part == "before-tempo-change":
        return beat < TEMPO_CHANGE_BEAT
    if part == "after-tempo-change":
        return beat >= TEMPO_CHANGE_BEAT
    return True


def checked_note_ons(name, events):
    """Note-ons (time, note, velocity) of events in time order, after checking that no note-on
    comes for a sounding note, no note-off for a silent one and no note is left sounding."""
    sounding = set()
    ons = []
    for time, note, velocity in events:
        if velocity > 0:
            if velocity not in (88, 118):
                fail("%s: note-on velocity %d at %s" % (name, velocity, time))
            if note in sounding:
                fail("%s: note-on for the sounding note %d at %s" % (name, note, time))
            sounding.add(note)
            ons.append((time, note, velocity))
        else:
            if note not in sounding:
                fail("%s: note-off for the silent note %d at %s" % (name, note, time))
            sounding.discard(note)
    if sounding:
        fail("%s: notes left sounding at the end: %s" % (name, sorted(sounding)))
    if not ons:
        fail("%s: no notes" % name)
    return ons


def check_take(name, events, phrase, part):
    ons = checked_note_ons(name, events)
    # a note-off and a note-on of one pitch at the same time, off the grid
    restarts = sum(1 for (b1, n1, v1), (b0, n0, v0) in zip(events[1:], events)
                   if v1 > 0 and v0 == 0 and n1 == n0 and abs(b1 - b0) <= RESOLUTION
                   and abs(round(b1 / STEP) * STEP - b1) > RESOLUTION)
    last_on = ons[-1][0]
    if part != "before-tempo-change":
        check_stop(name, events, last_on, phrase)

    expected = [on for on in phrase_note_ons(phrase, last_on) if in_part(on[0], part)]
    played = [on for on in ons if in_part(on[0], part)]
    print("%s: %d note-ons, %d restarts, largest grid offset %.1f samples%s"
          % (name, len(ons), restarts,
             max(abs(b - round(b / STEP) * STEP) * 60.0 * RATE / (TEMPI[0] if b < TEMPO_CHANGE_BEAT else TEMPI[1])
                 for b, _, _ in ons),
             "" if part == "all" else " (checked: %s)" % part))
    for p, e in zip(played, expected):
        if p[1:] != e[1:] or abs(p[0] - e[0]) > RESOLUTION:
            fail("%s: at beat %.4f (sample %.0f) played %s, the phrase has %s" % (name, e[0], sample_at(e[0]), p, e))
    if len(played) != len(expected):
        fail("%s: %d note-ons where the phrase has %d" % (name, len(played), len(expected)))
    return played


def check_stop(name, events, last_on, phrase):
    """The transport stopped during the note of the stop step, and that ended the note."""
    if abs(last_on - STOP_STEP_BEAT) > RESOLUTION:
        fail("%s: the last note-on is at beat %.4f, not at the step where the transport stopped (%.2f)"
             % (name, last_on, STOP_STEP_BEAT))
    last_end = max(beat for beat, _, velocity in events if velocity == 0)
    gate_end = STOP_STEP_BEAT + phrase["gate"] * STEP / 100.0
    if not last_on < last_end < gate_end:
        fail("%s: the note sounding at the stop ends at beat %.4f, not between its start and its gate end %.4f"
             % (name, last_end, gate_end))


SAMPLES_PER_STEP = STEP * 60.0 * RATE / TEMPI[0]
# Where the host's transport starts or jumps, TAVRO has only the host's rounded beat position.
HOST_TICK_SAMPLES = RESOLUTION * 60.0 * RATE / TEMPI[0]


def read_transport_log(path):
    """TAVRO's output in the relocate and loop runs as the logging processor after it saw it:
    (sample, note, velocity) per run, velocity 0 for a note-off. Ardour itself sends note-offs
    with velocity 64 for the notes it knows to be sounding when it relocates or stops; TAVRO's
    own note-offs have velocity 0."""
    runs = {"relocate": [], "loop": []}
    for line in open(path):
        _, run, sample, status, note, velocity = line.split()
        status, note, velocity = int(status), int(note), int(velocity)
        if status & 0x0F != 0:
            fail("%s run: a message on MIDI channel %d" % (run, (status & 0x0F) + 1))
        kind = status & 0xF0
        if kind == 0x80 and velocity == 64:
            continue
        if kind not in (0x80, 0x90):
            fail("%s run: a message other than a note: %s" % (run, line.strip()))
        runs[run].append((int(sample), note, velocity if kind == 0x90 else 0))
    return runs


def on_grid(samples):
    return abs(samples - round(samples / SAMPLES_PER_STEP) * SAMPLES_PER_STEP) <= HOST_TICK_SAMPLES


def step_notes(phrase, step):
    entry = phrase["steps"][step % len(phrase["steps"])]
    return [(note, 118 if entry["accent"] else 88) for note in entry["notes"]]


def check_steps(name, ons, phrase, first_step):
    """ons are the notes of the steps from first_step on, one sixteenth apart; returns the
    step after the last."""
    step = first_step
    index = 0
    while index < len(ons):
        expected = step_notes(phrase, step)
        for note, velocity in expected:
            if index >= len(ons):
                return step
            time, played_note, played_velocity = ons[index]
            if (played_note, played_velocity) != (note, velocity):
                fail("%s: at step %d played note %d velocity %d, the phrase has %d velocity %d"
                     % (name, step, played_note, played_velocity, note, velocity))
            if abs(time - ons[0][0] - (step - first_step) * SAMPLES_PER_STEP) > HOST_TICK_SAMPLES:
                fail("%s: step %d is %.0f samples off its place on the grid"
                     % (name, step, time - ons[0][0] - (step - first_step) * SAMPLES_PER_STEP))
            index += 1
        step += 1
    return step


def split_at_chases(ons):
    """Runs of note-ons on one grid: a new run starts where a note-on leaves the grid."""
    runs = [[ons[0]]]
    for on in ons[1:]:
        if on_grid(on[0] - runs[-1][0][0]):
            runs[-1].append(on)
        else:
            runs.append([on])
    return runs


def check_relocate(name, events, phrase):
    """From bar 1 on the grid, then a relocate into the note of step 20: that note chased,
    then steps 21 on, on the grid."""
    ons = checked_note_ons(name, events)
    runs = split_at_chases(ons)
    jump_step = int(RELOCATE_TO / STEP)
    if len(runs) != 3 or len(runs[1]) != len(step_notes(phrase, jump_step)):
        fail("%s: expected the steps from bar 1, the chased note and the steps after it; got runs of %s"
             % (name, [len(r) for r in runs]))
    check_steps(name + " before the relocate", runs[0], phrase, 0)
    chased = [(note, velocity) for _, note, velocity in runs[1]]
    if chased != step_notes(phrase, jump_step):
        fail("%s: chased %s at the relocate, step %d has %s" % (name, chased, jump_step, step_notes(phrase, jump_step)))
    if not 0 < runs[2][0][0] - runs[1][0][0] <= SAMPLES_PER_STEP:
        fail("%s: the step after the chased note is %d samples after it" % (name, runs[2][0][0] - runs[1][0][0]))
    check_steps(name + " after the relocate", runs[2], phrase, jump_step + 1)
    print("%s: %d note-ons, chased %s at the relocate" % (name, len(ons), chased))


def check_loop(name, events, phrase):
    """Each pass of the loop range: the note under way at its start chased, then its steps on
    the grid; the note at the loop's end may start before Ardour wraps the plug-in around,
    which runs ahead of the transport by the session's latency."""
    ons = checked_note_ons(name, events)
    runs = split_at_chases(ons)
    first_step = int(LOOP[0] / STEP)
    next_step = first_step + 1
    while not step_notes(phrase, next_step):
        next_step += 1
    last_step = int(LOOP[1] / STEP)
    passes = []
    for index, run in enumerate(runs):
        if index % 2 == 0:
            chased = [(note, velocity) for _, note, velocity in run]
            if chased != step_notes(phrase, first_step):
                fail("%s: pass %d starts with %s, the note under way at the loop start is %s"
                     % (name, len(passes) + 1, chased, step_notes(phrase, first_step)))
            passes.append(run)
        else:
            end = check_steps("%s pass %d" % (name, len(passes)), run, phrase, next_step)
            if end > last_step + 1:
                fail("%s pass %d: plays on to step %d, past the loop's end" % (name, len(passes), end - 1))
    if len(passes) < LOOP_PASSES - 1:
        fail("%s: %d passes of the loop range, expected %d" % (name, len(passes), LOOP_PASSES))
    print("%s: %d note-ons in %d passes, each starting with the chased note" % (name, len(ons), len(passes)))


def juce_base64(text):
    """Decodes the framework's own base64 form "<size>.<characters>"."""
    size, _, characters = text.partition(".")
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    value = 0
    for i, c in enumerate(characters):
        value |= alphabet.index(c) << (6 * i)
    return (value & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


def saved_tavro_state(path, format):
    """The TAVRO tree of the plug-in state in Ardour's saved session or LV2 state."""
    text = open(path, encoding="utf-8").read()
    if format == "vst3":
        chunk = re.search(r"<Processor [^>]*name=\"Varnel TAVRO\".*?<chunk>([^<]*)</chunk>", text, re.S)
        if not chunk:
            fail("%s: no VST3 state of TAVRO" % path)
        blob = base64.b64decode(chunk.group(1))
    else:
        string = re.search(r"tavro:StateString>\s*\"([^\"]*)\"", text)
        if not string:
            fail("%s: no LV2 state string of TAVRO" % path)
        blob = juce_base64(string.group(1))
    start = blob.find(b"<TAVRO")
    end = blob.find(b"</TAVRO>")
    if start < 0 or end < 0:
        fail("%s: the saved state holds no TAVRO tree" % path)
    return ElementTree.fromstring(blob[start:end + len("</TAVRO>")])


def check_state(name, tree):
    levels = [p.get("value") for p in tree.iter("PARAM") if p.get("id") == "level"]
    if len(levels) != 1 or abs(float(levels[0]) - LEVEL) > 1e-4:
        fail("%s: saved level %s, set through Ardour to %s" % (name, levels, LEVEL))
    melody = tree.find("BANK/PATTERN[@name='A']/MELODY")  # pattern A, the one the sessions use
    if melody is None:
        fail("%s: the saved state holds no phrase" % name)
    return ElementTree.tostring(melody)


def main():
    if sys.argv[1] == "positions":
        superclock = 282240000 // RATE
        print(int(sample_at(STOP_STEP_BEAT + STOP_AFTER)), int(sample_at(RELOCATE_AT)), int(sample_at(RELOCATE_TO)),
              int(sample_at(RELOCATE_UNTIL)), int(sample_at(LOOP[0])) * superclock, int(sample_at(LOOP[1])) * superclock,
              LOOP_PASSES)
        return
    folder, format, part = sys.argv[1:4]
    phrase = read_phrase(folder + "/phrase.txt")
    first = check_take(format + " first take", read_take(folder + "/first.mid"), phrase, part)
    second = check_take(format + " take in the reopened session", read_take(folder + "/second.mid"), phrase, part)
    if first != second:
        fail("the reopened session plays other notes than the first")
    if part != "after-tempo-change":
        runs = read_transport_log(folder + "/transport.log")
        check_relocate(format + " relocate while playing", runs["relocate"], phrase)
        check_loop(format + " loop range", runs["loop"], phrase)
        first_phrase = check_state(format + " state of the first session", saved_tavro_state(folder + "/first.state", format))
        second_phrase = check_state(format + " state of the reopened session", saved_tavro_state(folder + "/second.state", format))
        if first_phrase != second_phrase:
            fail("the reopened session saved another phrase than the first")
    print("PASS")


main()

/*
 * Writes a Melody as a one-track standard MIDI file at 960 ticks per quarter note, with each step
 * a sixteenth (0.25 quarter). phraseTrack puts tempo, 4/4 and a track name at tick 0 and lets
 * addStepNotes add a note-on/note-off pair per chord pitch of each step. It then sorts and pairs
 * the events and ends the track at the phrase length. writeMelodyMidi refuses an invalid melody
 * and writes through a temporary file.
 */
#include "MelodyMidi.h"
#include "FileReplace.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace vn
{

namespace
{

constexpr int ticksPerQuarterNote = 960;
constexpr const char* trackName = "Varnel / generated melody";
constexpr double stepQuarters = 0.25;
// Swing and gate are percents of a step: swing 50 gives 0.125 quarter, 120 ticks.
constexpr double percentOfStep = stepQuarters / 100.0;
constexpr double slideOverlap = 0.0125;

double tickOf (double quarterNotes)
{
    return std::round (ticksPerQuarterNote * quarterNotes);
}

bool isSounding (const Melody& melody, int step)
{
    // Steps at or past the length count as silent, so the last step never slides or holds into the
    // next phrase.
    return step < melody.length && ! melody.steps[(size_t) step].rest;
}

bool contains (const std::array<int, 4>& notes, int count, int note)
{
    // Only the first count entries are searched; with count 0 nothing matches.
    return std::find (notes.begin(), notes.begin() + count, note) != notes.begin() + count;
}

// Odd steps start late by the swing; an even step's note may run until the late next onset.
void addStepNotes (juce::MidiMessageSequence& sequence, const Melody& melody, int step)
{
    int count = 0;
    const auto notes = melody.chord (step, count);
    if (count < 1)
        return;

    const double swing = melody.swing * percentOfStep;
    const bool odd = step % 2 == 1;
    // Step 3 with swing 50 starts at 0.75 + 0.125 = 0.875 quarter (840 ticks), and step 2's next
    // is that same 0.875.
    const double on = stepQuarters * step + (odd ? swing : 0.0);
    const double next = stepQuarters * (step + 1) + (odd ? 0.0 : swing);

    const bool followed = isSounding (melody, step + 1);
    int nextCount = 0;
    const auto nextNotes = followed ? melody.chord (step + 1, nextCount) : std::array<int, 4> {};

    const auto& s = melody.steps[(size_t) step];
    const auto velocity = (juce::uint8) (s.accent ? 118 : 88);
    // A slide into a sounding step overlaps its onset by 12 ticks; otherwise gate 50 on step 0
    // ends at 0.125 quarter, never past next.
    const double held = s.slide && followed ? next + slideOverlap
                                            : std::min (next, on + melody.gate * percentOfStep);

    for (int v = 0; v < count; ++v)
    {
        // A pitch that sounds again at the next step is struck again rather than held over.
        const double end = contains (nextNotes, nextCount, notes[(size_t) v]) ? std::min (held, next) : held;
        sequence.addEvent (juce::MidiMessage::noteOn (1, notes[(size_t) v], velocity), tickOf (on));
        sequence.addEvent (juce::MidiMessage::noteOff (1, notes[(size_t) v]), tickOf (end));
    }
}

juce::MidiMessageSequence phraseTrack (const Melody& melody)
{
    juce::MidiMessageSequence sequence;
    // Microseconds per quarter note: tempo 120 gives 500000.
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (60000000 / melody.tempo));
    sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4));
    sequence.addEvent (juce::MidiMessage::textMetaEvent (3, trackName));

    for (int step = 0; step < melody.length; ++step)
        addStepNotes (sequence, melody, step);

    // Sorting first lets updateMatchedPairs link each note-off to the note-on before it in time;
    // the end marker is added after, at e.g. 16 steps = 3840 ticks.
    sequence.sort();
    sequence.updateMatchedPairs();
    sequence.addEvent (juce::MidiMessage::endOfTrack(), tickOf (stepQuarters * melody.length));
    return sequence;
}

} // namespace

bool writeMelodyMidi (const Melody& melody, const juce::File& file)
{
    if (! melody.valid())
        return false;

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    midi.addTrack (phraseTrack (melody));

    return writeThroughTemporary (file, [&midi] (juce::OutputStream& out) { return midi.writeTo (out, 0); });
}

} // namespace vn

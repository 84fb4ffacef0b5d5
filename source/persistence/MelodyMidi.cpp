#include "MelodyMidi.h"
#include "FileReplace.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vn
{

namespace
{

constexpr int ticksPerQuarterNote = 960;
constexpr const char* trackName = "Varnel / generated melody";

double tickOf (double quarterNotes)
{
    return std::round (ticksPerQuarterNote * quarterNotes);
}

// `passStart` is a whole number of ticks, so a pass placed there keeps the rounding of a pass
// from tick 0.
void addStepNotes (juce::MidiMessageSequence& sequence, const Melody& melody, int step, double passStart)
{
    int count = 0;
    const auto notes = melody.chord (step, count);
    const double on = melody.stepStart (step);
    const auto velocity = (juce::uint8) melody.velocity (step);

    for (int v = 0; v < count; ++v)
    {
        const int note = notes[(size_t) v];
        sequence.addEvent (juce::MidiMessage::noteOn (vn::midiChannel, note, velocity), passStart + tickOf (on));
        sequence.addEvent (juce::MidiMessage::noteOff (vn::midiChannel, note), passStart + tickOf (melody.noteEnd (step, note)));
    }
}

// One pass through the phrase from `passStart` ticks. No note outlasts its pass (the last step
// never slides, and its gate stops at the phrase's end), so where another pattern follows, the
// notes under way have ended at the switch, as in playback; a note ending on the switch has its
// note-off before the next pass's note-ons there, as it was added first and the sort is stable.
void addPassNotes (juce::MidiMessageSequence& sequence, const Melody& melody, double passStart)
{
    for (int step = 0; step < melody.length; ++step)
        addStepNotes (sequence, melody, step, passStart);
}

bool writeTrack (const juce::MidiMessageSequence& sequence, const juce::File& file)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    midi.addTrack (sequence);

    return writeThroughTemporary (file, [&midi] (juce::OutputStream& out) { return midi.writeTo (out, 0); });
}

} // namespace

// A phrase alone is a chain of one pass through it.
bool writeMelodyMidi (const Melody& melody, const juce::File& file)
{
    auto bank = PatternBank::holding (melody);
    bank.chain[0] = { 0, 1 };
    bank.chainLength = 1;
    return writeChainMidi (bank, file);
}

bool writeChainMidi (const PatternBank& bank, const juce::File& file)
{
    if (! bank.valid() || bank.chainLength == 0)
        return false;

    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (60000000 / bank.patterns[(size_t) bank.chain[0].pattern].tempo));
    sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4));
    sequence.addEvent (juce::MidiMessage::textMetaEvent (3, trackName));

    double passStart = 0.0;
    for (int i = 0; i < bank.chainLength; ++i)
    {
        const auto& entry = bank.chain[(size_t) i];
        const auto& pattern = bank.patterns[(size_t) entry.pattern];
        for (int pass = 0; pass < entry.repeats; ++pass, passStart += tickOf (pattern.quarterNotes()))
            addPassNotes (sequence, pattern, passStart);
    }

    sequence.sort();
    sequence.updateMatchedPairs();
    sequence.addEvent (juce::MidiMessage::endOfTrack(), tickOf (bank.chainQuarterNotes()));
    return writeTrack (sequence, file);
}

} // namespace vn

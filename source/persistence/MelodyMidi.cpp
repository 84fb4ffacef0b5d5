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

void addStepNotes (juce::MidiMessageSequence& sequence, const Melody& melody, int step)
{
    int count = 0;
    const auto notes = melody.chord (step, count);
    const double on = melody.stepStart (step);
    const auto velocity = (juce::uint8) melody.velocity (step);

    for (int v = 0; v < count; ++v)
    {
        const int note = notes[(size_t) v];
        sequence.addEvent (juce::MidiMessage::noteOn (vn::midiChannel, note, velocity), tickOf (on));
        sequence.addEvent (juce::MidiMessage::noteOff (vn::midiChannel, note), tickOf (melody.noteEnd (step, note)));
    }
}

juce::MidiMessageSequence phraseTrack (const Melody& melody)
{
    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (60000000 / melody.tempo));
    sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4));
    sequence.addEvent (juce::MidiMessage::textMetaEvent (3, trackName));

    for (int step = 0; step < melody.length; ++step)
        addStepNotes (sequence, melody, step);

    sequence.sort();
    sequence.updateMatchedPairs();
    sequence.addEvent (juce::MidiMessage::endOfTrack(), tickOf (melody.quarterNotes()));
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

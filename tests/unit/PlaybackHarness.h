// Drives the real processor block by block with a host play head that the test controls,
// and reads back the MIDI it sends. Message thread of the test (the harness plays the host).
#pragma once

#include "Plugin.h"
#include "ProcessorAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>
#include <stdexcept>
#include <vector>

// A host transport that a test sets before each block; it reports nothing until told. Every
// report carries the bar start and time signature set last, if any.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;
    juce::Optional<double> barStart;
    juce::Optional<TimeSignature> signature;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void report (double ppq, double bpm, bool isPlaying)
    {
        PositionInfo info;
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        info.setIsPlaying (isPlaying);
        info.setPpqPositionOfLastBarStart (barStart);
        info.setTimeSignature (signature);
        position = info;
    }

    void reportNothing() { position = juce::nullopt; }
};

// One MIDI message of a block, as a test reads it; velocity 0 stands for a note-off.
struct SentNote
{
    int sample;
    int channel;
    int note;
    int velocity;
    bool isNote;

    bool operator== (const SentNote& o) const
    {
        return sample == o.sample && channel == o.channel && note == o.note && velocity == o.velocity && isNote == o.isNote;
    }
};

inline std::ostream& operator<< (std::ostream& out, const SentNote& n)
{
    return out << "{" << n.sample << " ch" << n.channel << " " << n.note << " v" << n.velocity << (n.isNote ? "" : " not a note") << "}";
}

inline std::vector<SentNote> notesOf (const juce::MidiBuffer& midi, int sampleOffset = 0)
{
    std::vector<SentNote> notes;
    for (const auto metadata : midi)
    {
        const auto m = metadata.getMessage();
        const bool isNote = m.isNoteOnOrOff();
        notes.push_back ({ metadata.samplePosition + sampleOffset, m.getChannel(), m.getNoteNumber(),
                           m.isNoteOn() ? (int) m.getVelocity() : 0, isNote });
    }
    return notes;
}

// Makes the next processor believe it runs inside the given plug-in format's wrapper.
struct PluginFormat
{
    explicit PluginFormat (juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin (type); }
};

struct PlaybackHarness
{
    juce::ScopedJuceInitialiser_GUI gui;
    double rate;
    PluginFormat format;
    TavroProcessor processor;
    TestPlayHead host;
    juce::AudioBuffer<float> buffer { 2, 4096 };
    juce::MidiBuffer midi;

    explicit PlaybackHarness (double sampleRate = 48000.0,
                              juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined)
        : rate (sampleRate), format (type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.setPlayHead (&host);
        processor.prepareToPlay (sampleRate, 512);
    }

    // Processes one block and returns the notes it sent.
    std::vector<SentNote> run (int numSamples)
    {
        buffer.setSize (2, numSamples, false, false, true);
        processor.processBlock (buffer, midi);
        return notesOf (midi);
    }

    // Processes `count` blocks of `numSamples`, the host (if it reports) advancing with them.
    std::vector<SentNote> runBlocks (int count, int numSamples)
    {
        std::vector<SentNote> all;
        for (int b = 0; b < count; ++b)
        {
            for (const auto& n : run (numSamples))
                all.push_back ({ n.sample + b * numSamples, n.channel, n.note, n.velocity, n.isNote });
            advanceHost (numSamples);
        }
        return all;
    }

    void advanceHost (int numSamples)
    {
        if (! host.position || ! host.position->getIsPlaying())
            return;
        const double ppq = *host.position->getPpqPosition();
        const double bpm = *host.position->getBpm();
        host.report (ppq + numSamples * bpm / (60.0 * rate), bpm, true);
    }

    void setParameter (const char* id, float value)
    {
        setHostParameter (processor, id, value);
    }

    void usePhrase (const vn::Melody& phrase)
    {
        if (! processor.setMelody (phrase))
            throw std::invalid_argument ("test phrase is not valid");
    }
};

/*
 * Checks the processor's fixed properties, its state before any block, its host parameters and bus
 * layouts, phrase replacement and the transport reset on prepare and release. Each test gets a
 * fresh fixture, so nothing carries over between tests. Playback status is set through
 * ReportingProcessor::report, which publishes a changed copy of the last status the way the audio
 * thread would, so tests can put the processor into a playing state without processing a block.
 */
#include "Plugin.h"
#include "ProcessorAccess.h"
#include "PhraseNotation.h"

#include <gtest/gtest.h>

namespace
{

// Members are constructed in declaration order, so JUCE's GUI runtime is initialised before the
// processor is built and shut down only after it is destroyed.
struct ProcessorTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ReportingProcessor processor;
};

// A disabled input adds no input bus, so those cases test a layout with no input at all; the
// output bus is always added, even when disabled, so the "disabled output" case offers one
// disabled bus rather than none.
juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet input, juce::AudioChannelSet output)
{
    juce::AudioProcessor::BusesLayout l;
    if (! input.isDisabled())
        l.inputBuses.add (input);
    l.outputBuses.add (output);
    return l;
}

} // namespace

// The default phrase is generated rather than stored, so pinning its first 32 steps in the
// notation catches any change to the generator or its default settings.
TEST_F (ProcessorTest, FirstPhraseIsTheGeneratedGoaDefault)
{
    const auto m = processor.melody();
    EXPECT_TRUE (m.valid());
    EXPECT_EQ (m.scale, vn::phrygianDominant);
    EXPECT_EQ (m.style, vn::flowGoa);
    EXPECT_EQ (describeSteps (m, 32),
               "0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a 0 2s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0 2as");
}

// These are the values a new processor reports before processBlock has run; a phrase position of
// -1 marks that no position has been reported yet.
TEST_F (ProcessorTest, StatusBeforeAnyBlock)
{
    EXPECT_FALSE (processor.playbackStatus().playing);
    EXPECT_FALSE (processor.playbackStatus().following);
    EXPECT_FALSE (processor.playbackStatus().localOverride);
    EXPECT_EQ (processor.playbackStatus().tempo, 145.0);
    EXPECT_EQ (processor.playbackStatus().phrasePosition, -1.0);
    EXPECT_EQ (processor.editorSize().width, 1080);
    EXPECT_EQ (processor.editorSize().height, 936);
    EXPECT_EQ (processor.pendingTransportRequest(), TavroProcessor::TransportRequest::none);
}

// Any program index gives the same name: both 0 and an out-of-range 7 are checked against
// "Phrase".
TEST_F (ProcessorTest, PropertiesAndPrograms)
{
    EXPECT_EQ (processor.getName(), "Varnel TAVRO");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.05);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Phrase");
    EXPECT_EQ (processor.getProgramName (7), "Phrase");

    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Preview");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

// What the defaults do is in PlaybackOutput.ANewProcessorFollowsTheHostAndSoundsThePreview.
TEST_F (ProcessorTest, ParametersInOrderWithTheirRanges)
{
    // Hosts address parameters by index, so both the order and the ids are pinned; getName (100)
    // asks for names up to 100 characters, which is long enough that none of them is shortened.
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 7);
    const char* ids[] = { "follow", "monitor", "level", "tone", "midiInput", "pattern", "chain" };
    const char* names[] = { "Follow DAW", "Preview sound", "Preview level", "Preview tone", "MIDI input", "Pattern", "Chain" };
    for (int i = 0; i < 7; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), ids[i]);
        EXPECT_EQ (p->getName (100), names[i]);
    }

    auto* level = &hostParameter (processor, "level");
    EXPECT_EQ (level->getNormalisableRange().start, 0.0f);
    EXPECT_EQ (level->getNormalisableRange().end, 0.5f);
    EXPECT_EQ (level->getNormalisableRange().interval, 0.0f);
    auto* tone = dynamic_cast<juce::AudioParameterChoice*> (&hostParameter (processor, "tone"));
    ASSERT_NE (tone, nullptr);
    EXPECT_EQ (tone->choices, (juce::StringArray { "Soft pluck", "Bright pluck", "Pure sine" }));
    auto* input = dynamic_cast<juce::AudioParameterChoice*> (&hostParameter (processor, "midiInput"));
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (input->choices, (juce::StringArray { "Off", "Transpose", "Follow scale", "Play while held" }));
    auto* pattern = dynamic_cast<juce::AudioParameterChoice*> (&hostParameter (processor, "pattern"));
    ASSERT_NE (pattern, nullptr);
    EXPECT_EQ (pattern->choices, (juce::StringArray { "A", "B", "C", "D", "E", "F", "G", "H" }));
    EXPECT_EQ (pattern->getIndex(), 0);
    // getValue is normalised to 0..1, so a value not above 0.5 means the chain switch starts off.
    EXPECT_FALSE (hostParameter (processor, "chain").getValue() > 0.5f);
}

TEST_F (ProcessorTest, AcceptsOnlyNoInputWithStereoOrMonoOutput)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set input, output; bool accepted; };
    // Only an output-only layout is accepted, and only in mono or stereo; any input bus, a
    // disabled output or a surround output is refused.
    const Case cases[] = {
        { Set::disabled(), Set::stereo(), true },
        { Set::disabled(), Set::mono(), true },
        { Set::disabled(), Set::disabled(), false },
        { Set::disabled(), Set::create5point1(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::stereo(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layout (c.input, c.output)), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
}

TEST_F (ProcessorTest, SetMelodyTakesValidPhrasesAndRefusesInvalidOnesWithoutChange)
{
    const auto before = processor.melody();

    // A degree of 99 makes the phrase fail validation, and the refusal must leave the stored
    // phrase exactly as it was.
    auto invalid = before;
    invalid.steps[60].degree = 99;
    EXPECT_FALSE (processor.setMelody (invalid));
    EXPECT_EQ (processor.melody(), before);

    // Regenerating with another seed gives a phrase that is valid and differs from the default, so
    // equality afterwards shows the new phrase was actually stored.
    auto other = before;
    other.seed = 1234;
    other.generate (false);
    EXPECT_TRUE (processor.setMelody (other));
    EXPECT_EQ (processor.melody(), other);
}

TEST_F (ProcessorTest, PrepareResetsTransportAndReleaseRequestsStop)
{
    // A pending play request and a playing, locally overridden status are set up first so that
    // prepareToPlay has something to clear.
    processor.requestTransport (TavroProcessor::TransportRequest::play);
    processor.report ([] (tavro::PlaybackStatus& s) { s.playing = s.localOverride = true; });
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.pendingTransportRequest(), TavroProcessor::TransportRequest::none);
    EXPECT_FALSE (processor.playbackStatus().playing);
    EXPECT_FALSE (processor.playbackStatus().localOverride);

    // releaseResources must both stop reporting playback and leave a stop request pending for the
    // transport.
    processor.report ([] (tavro::PlaybackStatus& s) { s.playing = true; });
    processor.releaseResources();
    EXPECT_EQ (processor.pendingTransportRequest(), TavroProcessor::TransportRequest::stop);
    EXPECT_FALSE (processor.playbackStatus().playing);
}

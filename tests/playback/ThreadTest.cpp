// The editor's side (phrase edits, phrase reads, transport requests, parameter moves, status
// polling) and a host's state saves and restores at mouse rate on this thread against an audio thread that processes blocks, with
// keys played into each, without pause. Under ThreadSanitizer this is the proof that the two
// sides share nothing unguarded; in every build it checks that no phrase is ever seen
// half-copied.
#include "../unit/PlaybackHarness.h"
#include "../unit/SequencerFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace
{

struct AudioThreadResult
{
    long blocks = 0;
    long foreignMessages = 0;
};

} // namespace

TEST (PlaybackThreads, EditsAtMouseRateWhileTheAudioThreadPlays)
{
    PlaybackHarness h;
    const auto first = busiestPhrase();
    auto second = phraseOf (32, "0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a 0 2s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0 2as");
    second.harmony = vn::diatonicTriads;
    // Pitches of both phrases, as written and as the keys played in may shift them.
    const int keys[] = { 43, 48, 55, 61 };
    std::set<int> allowed;
    for (const auto& phrase : { first, second })
        for (const auto mode : { tavro::MidiInputMode::off, tavro::MidiInputMode::transpose, tavro::MidiInputMode::followScale })
            for (const int key : keys)
                for (int step = 0; step < phrase.length; ++step)
                {
                    int count = 0;
                    const auto notes = tavro::shiftedChord (phrase, step, tavro::shiftForKey (mode, key, phrase), count);
                    allowed.insert (notes.begin(), notes.begin() + count);
                }

    h.usePhrase (first);
    h.host.report (0.0, 150.0, true);

    std::atomic<bool> editing { true };
    AudioThreadResult audio;
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (16 * 1024);
        for (int block = 0; editing.load(); ++block)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, keys[block % 4], (juce::uint8) 100), block % 256);
            if (block % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, keys[(block + 2) % 4]), 255);
            h.processor.processBlock (buffer, midi);
            h.advanceHost (256);
            ++audio.blocks;
            for (const auto& n : notesOf (midi))
                if (! n.isNote || n.channel != vn::midiChannel || allowed.count (n.note) == 0)
                    ++audio.foreignMessages;
        }
    });

    using Request = TavroProcessor::TransportRequest;
    const std::array<Request, 3> requests { Request::play, Request::stop, Request::followHost };
    int tornReads = 0;
    for (int i = 0; i < 300; ++i)
    {
        EXPECT_TRUE (h.processor.setMelody (i % 2 == 0 ? second : first));
        const auto seen = h.processor.melody();
        tornReads += seen == first || seen == second ? 0 : 1;

        if (i % 20 == 0)
            h.processor.requestTransport (requests[(size_t) (i / 20) % requests.size()]);
        if (i % 7 == 0)
            h.setParameter (tavro::parameters::level.id, (float) (i % 50) / 100.0f);
        if (i % 31 == 0)
            h.setParameter (tavro::parameters::monitor.id, (float) ((i / 31) % 2));
        if (i % 13 == 0)
            h.setParameter (tavro::parameters::midiInput.id, (float) ((i / 13) % 4));
        if (i % 17 == 0)
        {
            // The restore hands the playing pattern to the audio thread.
            juce::MemoryBlock state;
            h.processor.getStateInformation (state);
            h.processor.setStateInformation (state.getData(), (int) state.getSize());
        }

        [[maybe_unused]] const bool polled = h.processor.playbackStatus().playing || h.processor.playbackStatus().following
                                             || h.processor.playbackStatus().localOverride || h.processor.playbackStatus().tempo > 0.0
                                             || h.processor.playbackStatus().phrasePosition > 0.0
                                             || h.processor.playbackStatus().inputKey > 0 || h.processor.playbackStatus().inputShift != 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    editing.store (false);
    audioThread.join();

    EXPECT_EQ (tornReads, 0);
    EXPECT_GT (audio.blocks, 0);
    EXPECT_EQ (audio.foreignMessages, 0);
}

// The editor's side (phrase edits, phrase reads, transport requests, parameter moves, status
// polling) at mouse rate on this thread against an audio thread that processes blocks
// without pause. Under ThreadSanitizer this is the proof that the two sides share nothing
// unguarded; in every build it checks that no phrase is ever seen half-copied.
#include "../unit/PlaybackHarness.h"
#include "../unit/SequencerFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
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
    auto allowed = chordNotesOf (first);
    const auto secondNotes = chordNotesOf (second);
    allowed.insert (secondNotes.begin(), secondNotes.end());

    h.usePhrase (first);
    h.host.report (0.0, 150.0, true);

    std::atomic<bool> editing { true };
    AudioThreadResult audio;
    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (16 * 1024);
        while (editing.load())
        {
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
            h.processor.transportRequest.store (requests[(size_t) (i / 20) % requests.size()]);
        if (i % 7 == 0)
            h.setParameter ("level", (float) (i % 50) / 100.0f);
        if (i % 31 == 0)
            h.setParameter ("monitor", (float) ((i / 31) % 2));

        [[maybe_unused]] const bool polled = h.processor.playing.load() || h.processor.following.load()
                                             || h.processor.localOverride.load() || h.processor.currentTempo.load() > 0.0
                                             || h.processor.phrasePosition.load() > 0.0;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    editing.store (false);
    audioThread.join();

    EXPECT_EQ (tornReads, 0);
    EXPECT_GT (audio.blocks, 0);
    EXPECT_EQ (audio.foreignMessages, 0);
}

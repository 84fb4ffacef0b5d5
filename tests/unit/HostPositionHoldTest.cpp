#include "HostPositionHold.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Position = juce::AudioPlayHead::PositionInfo;

struct Report
{
    juce::Optional<double> ppq;
    juce::Optional<int64_t> samples;
    juce::Optional<double> bpm;
    bool playing;
};

// One block: what the host sent (if anything) and the musical position the block should use.
struct Block
{
    juce::Optional<Report> sent;
    juce::Optional<double> expectedPpq;
};

juce::Optional<Position> positionOf (const juce::Optional<Report>& report)
{
    if (! report)
        return juce::nullopt;
    Position p;
    p.setPpqPosition (report->ppq);
    p.setTimeInSamples (report->samples);
    p.setBpm (report->bpm);
    p.setIsPlaying (report->playing);
    return p;
}

} // namespace

TEST (HostPositionHold, KeepsTheLastReportAndAdvancesItWhilePlaying)
{
    // Blocks of 480 samples at 48000 Hz: 0.02 quarter notes at 120 BPM.
    const auto none = juce::nullopt;
    struct Case { const char* name; std::vector<Block> blocks; };
    const Case cases[] = {
        { "nothing reported yet", { { none, none }, { none, none } } },
        { "reported in every block", { { Report { 4.0, none, 120.0, true }, 4.0 }, { Report { 7.0, none, 120.0, true }, 7.0 } } },
        { "reported once while playing",
          { { Report { 4.0, none, 120.0, true }, 4.0 }, { none, 4.02 }, { none, 4.04 }, { none, 4.06 } } },
        { "reported once while stopped", { { Report { 4.0, none, 120.0, false }, 4.0 }, { none, 4.0 }, { none, 4.0 } } },
        { "a new report replaces the held one",
          { { Report { 4.0, none, 120.0, true }, 4.0 }, { none, 4.02 }, { Report { -2.0, none, 60.0, true }, -2.0 }, { none, -1.99 } } },
        { "stopping holds the stop position",
          { { Report { 4.0, none, 120.0, true }, 4.0 }, { Report { 4.5, none, 120.0, false }, 4.5 }, { none, 4.5 } } },
        { "a sample position at the host's tempo when no beat is given",
          { { Report { none, 96000, 120.0, true }, 4.0 }, { none, 4.02 } } },
        { "a given beat wins over the sample position",
          { { Report { 1.0, 96000, 120.0, true }, 1.0 }, { none, 1.02 } } },
        { "without a tempo nothing is derived or advanced",
          { { Report { 4.0, none, none, true }, 4.0 }, { none, 4.0 }, { Report { none, 96000, none, true }, none } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tavro::HostPositionHold hold;
        int index = 0;
        for (const auto& b : c.blocks)
        {
            SCOPED_TRACE (::testing::Message() << "block " << index++);
            const auto position = hold.positionForBlock (positionOf (b.sent), 48000.0, 480);
            const auto ppq = position ? position->getPpqPosition() : juce::nullopt;
            ASSERT_EQ ((bool) ppq, (bool) b.expectedPpq);
            if (ppq)
            {
                EXPECT_NEAR (*ppq, *b.expectedPpq, 1e-12);
            }
        }
    }
}

TEST (HostPositionHold, KeepsTheReportedTempoAndPlayingFlag)
{
    tavro::HostPositionHold hold;
    Position sent;
    sent.setPpqPosition (0.0);
    sent.setBpm (133.0);
    sent.setIsPlaying (true);
    hold.positionForBlock (sent, 44100.0, 64);
    const auto later = hold.positionForBlock (juce::nullopt, 44100.0, 64);
    ASSERT_TRUE (later.hasValue());
    EXPECT_EQ (later->getBpm(), 133.0);
    EXPECT_TRUE (later->getIsPlaying());
    EXPECT_NEAR (*later->getPpqPosition(), 64 * 133.0 / (60.0 * 44100.0), 1e-15);
}

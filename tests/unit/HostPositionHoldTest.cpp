#include "HostPositionHold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

namespace
{

// A host like jalv under a timebase master that keeps bar and beat continuous, as a DAW does:
// 4/4, blocks of 256 samples at 48000 Hz, one tempo change at a block boundary, and a position
// report only when the transport starts and when the tempo changes, carrying bar, beat inside
// the bar, time signature, tempo and frame but no beat count.
struct TempoChange
{
    double firstBpm;
    double secondBpm;
    int changeBlock;
};

constexpr double hostRate = 48000.0;
constexpr int hostBlock = 256;

double hostQuarterNotes (const TempoChange& change, int block)
{
    const auto beatsPerBlock = [] (double bpm) { return hostBlock * bpm / (60.0 * hostRate); };
    const int before = std::min (block, change.changeBlock);
    return before * beatsPerBlock (change.firstBpm) + (block - before) * beatsPerBlock (change.secondBpm);
}

Position hostReport (const TempoChange& change, int block)
{
    const auto quarterNotes = hostQuarterNotes (change, block);
    Position p;
    p.setBarCount ((int64_t) std::floor (quarterNotes / 4.0));
    p.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    p.setBpm (block < change.changeBlock ? change.firstBpm : change.secondBpm);
    p.setTimeInSamples ((int64_t) block * hostBlock);
    p.setIsPlaying (true);
    return p;
}

} // namespace

TEST (HostPositionHold, FollowsTheHostsBarAndBeatAcrossTempoChanges)
{
    const TempoChange changes[] = { { 128.0, 60.0, 200 }, { 128.0, 300.0, 150 }, { 300.0, 128.0, 150 } };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (::testing::Message() << change.firstBpm << " to " << change.secondBpm << " BPM");
        tavro::HostPositionHold hold;
        for (int block = 0; block < change.changeBlock + 400; ++block)
        {
            juce::Optional<Position> sent;
            if (block == 0 || block == change.changeBlock)
            {
                sent = hostReport (change, block);
                hold.setSentBarBeat (hostQuarterNotes (change, block) - 4.0 * (double) *sent->getBarCount());
            }
            const auto position = hold.positionForBlock (sent, hostRate, hostBlock);
            ASSERT_TRUE (position && position->getPpqPosition());
            ASSERT_NEAR (*position->getPpqPosition(), hostQuarterNotes (change, block), 1e-9) << "block " << block;
        }
    }
}

TEST (HostPositionHold, CountsBarsInTheTimeSignaturesBeatUnit)
{
    // Bar 3 of 6/8, beat 4.5 of it: (3 × 6 + 4.5) eighths = 11.25 quarter notes.
    struct Case { const char* name; juce::Optional<double> ppq; juce::Optional<double> barBeat; double expected; };
    const Case cases[] = {
        { "bar and beat inside the bar", juce::nullopt, 4.5, 11.25 },
        { "a beat count wins", 2.0, 4.5, 2.0 },
        { "without the beat inside the bar, the frame at the tempo", juce::nullopt, juce::nullopt, 4.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tavro::HostPositionHold hold;
        Position sent;
        sent.setPpqPosition (c.ppq);
        sent.setBarCount (3);
        sent.setTimeSignature (juce::AudioPlayHead::TimeSignature { 6, 8 });
        sent.setTimeInSamples (96000);
        sent.setBpm (120.0);
        if (c.barBeat)
            hold.setSentBarBeat (*c.barBeat);
        const auto position = hold.positionForBlock (sent, 48000.0, 480);
        ASSERT_TRUE (position && position->getPpqPosition());
        EXPECT_NEAR (*position->getPpqPosition(), c.expected, 1e-12);
    }
}

TEST (HostPositionHold, TheBeatInsideTheBarBelongsToOneReportOnly)
{
    tavro::HostPositionHold hold;
    hold.setSentBarBeat (2.0);
    hold.positionForBlock (juce::nullopt, 48000.0, 480);

    Position sent;
    sent.setBarCount (1);
    sent.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    sent.setTimeInSamples (0);
    sent.setBpm (120.0);
    const auto position = hold.positionForBlock (sent, 48000.0, 480);
    ASSERT_TRUE (position && position->getPpqPosition());
    EXPECT_EQ (*position->getPpqPosition(), 0.0);
}

TEST (HostPositionHold, TheSampleTimeAdvancesWithTheHeldPosition)
{
    // Reported at sample 96000 (two seconds at 48000 Hz), then two blocks of 480 samples held.
    struct Case { const char* name; bool playing; int64_t expectedSamples; };
    const Case cases[] = { { "playing", true, 96960 }, { "stopped", false, 96000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tavro::HostPositionHold hold;
        Position sent;
        sent.setTimeInSamples (96000);
        sent.setTimeInSeconds (2.0);
        sent.setBpm (120.0);
        sent.setIsPlaying (c.playing);
        hold.positionForBlock (sent, 48000.0, 480);
        hold.positionForBlock (juce::nullopt, 48000.0, 480);
        const auto held = hold.positionForBlock (juce::nullopt, 48000.0, 480);
        ASSERT_TRUE (held && held->getTimeInSamples() && held->getTimeInSeconds() && held->getPpqPosition());
        EXPECT_EQ (*held->getTimeInSamples(), c.expectedSamples);
        EXPECT_NEAR (*held->getTimeInSeconds(), (double) c.expectedSamples / 48000.0, 1e-12);
        EXPECT_NEAR (*held->getPpqPosition(), (double) c.expectedSamples / 24000.0, 1e-12);
    }
}

TEST (HostPositionHold, TheSampleTimeGivesTheExactBeatWithinTheHostsRounding)
{
    // Sample 22873 at 128 BPM and 48000 Hz: 1.0165778 quarter notes, in bar 0 of 4/4.
    constexpr double tick = 1.0 / 1920.0, exact = 22873 * 128.0 / (60.0 * 48000.0);
    struct Case { const char* name; double barBeat; double expected; };
    const Case cases[] = {
        { "rounded to the nearest tick", std::round (exact / tick) * tick, exact },
        { "rounded down to ticks", std::floor (exact / tick) * tick, exact },
        { "one tick and a little more away, after a tempo change", exact + 1.01 * tick, exact + 1.01 * tick },
        { "a beat away, after a tempo change", exact + 1.0, exact + 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tavro::HostPositionHold hold;
        Position sent;
        sent.setBarCount (0);
        sent.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        sent.setTimeInSamples (22873);
        sent.setBpm (128.0);
        sent.setIsPlaying (true);
        hold.setSentBarBeat (c.barBeat);
        const auto position = hold.positionForBlock (sent, 48000.0, 1024);
        ASSERT_TRUE (position && position->getPpqPosition());
        EXPECT_NEAR (*position->getPpqPosition(), c.expected, 1e-12);
    }
}

namespace
{

// A host that reports its bar and the beat inside it (rounded to the nearest 1/1920) with its
// frame at the start of every cycle, as a known host does in x/8 meters. `fractionInQuarterNotes`:
// the part of a beat inside the bar counts the quarter notes since the beat started, as that
// host counts it, instead of beats of the meter. `beatsAhead`: how far its position runs ahead
// of its frame at its tempo, as after an earlier tempo change.
struct MeterHost
{
    int numerator, denominator;
    bool fractionInQuarterNotes;
    double beatsAhead;
};

constexpr double meterRate = 48000.0, meterBpm = 140.0;

double meterHostQuarterNotes (const MeterHost& host, int64_t time)
{
    return (double) time * meterBpm / (60.0 * meterRate) + host.beatsAhead;
}

Position meterHostReport (const MeterHost& host, int64_t time, double& barBeat)
{
    const double quarterNotesPerBeat = 4.0 / host.denominator;
    const double beats = meterHostQuarterNotes (host, time) / quarterNotesPerBeat;
    const double bar = std::floor (beats / host.numerator);
    const double inBar = beats - bar * host.numerator;
    const double fraction = (inBar - std::floor (inBar)) * (host.fractionInQuarterNotes ? quarterNotesPerBeat : 1.0);
    barBeat = std::floor (inBar) + std::round (fraction * 1920.0) / 1920.0;

    Position p;
    p.setBarCount ((int64_t) bar);
    p.setTimeSignature (juce::AudioPlayHead::TimeSignature { host.numerator, host.denominator });
    p.setBpm (meterBpm);
    p.setTimeInSamples (time);
    p.setIsPlaying (true);
    return p;
}

} // namespace

TEST (HostPositionHold, ReadsTheBeatInsideTheBarInEveryMeterAsTheHostCountsIt)
{
    // Eight bars at 140 BPM, in cycles of 256 and 1024 samples. From the sample time, every
    // block's position must be exact whichever way the host counts the part of a beat. After a
    // tempo change the sample time no longer tells, and the bar and beat give the position to
    // the host's rounding from the second report on, when two reports have shown how the host
    // counts (both readings agree in x/4 meters).
    const std::pair<int, int> meters[] = { { 3, 4 }, { 5, 4 }, { 6, 8 }, { 7, 8 }, { 12, 8 }, { 4, 4 } };
    for (const auto& [numerator, denominator] : meters)
        for (const bool inQuarterNotes : { false, true })
            for (const double beatsAhead : { 0.0, 0.3 })
                for (const int block : { 256, 1024 })
                {
                    const MeterHost host { numerator, denominator, inQuarterNotes, beatsAhead };
                    SCOPED_TRACE (::testing::Message() << numerator << "/" << denominator << ", part of a beat in "
                                                       << (inQuarterNotes ? "quarter notes" : "beats") << ", " << beatsAhead
                                                       << " quarter notes ahead of the sample time, cycles of " << block);
                    const double tolerance = beatsAhead == 0.0 ? 1e-9 : tavro::hostBeatResolution * 0.5 + 1e-9;
                    const int blocks = (int) (8.0 * numerator * 4.0 / denominator * 60.0 * meterRate / meterBpm / block);

                    tavro::HostPositionHold hold;
                    for (int b = 0; b < blocks; ++b)
                    {
                        const int64_t time = (int64_t) b * block;
                        double barBeat = 0.0;
                        const auto sent = meterHostReport (host, time, barBeat);
                        hold.setSentBarBeat (barBeat);
                        const auto position = hold.positionForBlock (sent, meterRate, block);
                        ASSERT_TRUE (position && position->getPpqPosition());
                        if (b > 0 || beatsAhead == 0.0)
                        {
                            ASSERT_NEAR (*position->getPpqPosition(), meterHostQuarterNotes (host, time), tolerance) << "block " << b;
                        }
                    }
                }
}

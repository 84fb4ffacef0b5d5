// Hosts that round the beat position they report: the real processor must play on the exact
// grid of the continuous position, without restarting held notes, while the host's sample
// clock runs on; real jumps and loops must still end and chase the notes.
#include "PlaybackHarness.h"
#include "SequencerFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace
{

// The beat resolution of a host known to round: 1/1920 of a quarter note.
constexpr double ticksPerQuarter = 1920.0;

using Rounding = std::function<double (double)>;

const Rounding exactly = [] (double ppq) { return ppq; };
const Rounding downToTicks = [] (double ppq) { return std::floor (ppq * ticksPerQuarter) / ticksPerQuarter; };
const Rounding toNearestTick = [] (double ppq) { return std::round (ppq * ticksPerQuarter) / ticksPerQuarter; };
const Rounding towardZeroInTicks = [] (double ppq) { return std::trunc (ppq * ticksPerQuarter) / ticksPerQuarter; };

// One call of the host: where its sample clock stands, how long the block is and whether it rolls.
struct HostBlock
{
    int64_t time;
    int numSamples;
    bool playing;
};

// A note event on the host's sample clock.
struct TimedNote
{
    int64_t time;
    int note;
    int velocity;

    bool operator== (const TimedNote& o) const { return time == o.time && note == o.note && velocity == o.velocity; }
};

std::ostream& operator<< (std::ostream& out, const TimedNote& n)
{
    return out << "{" << n.time << " " << n.note << " v" << n.velocity << "}";
}

// A host at a constant tempo whose beat position is (time - originTime) in quarter notes,
// reported after `rounding`, with its sample clock.
struct RoundingHost
{
    double bpm;
    double rate;
    Rounding rounding;

    double beatsAt (int64_t time) const { return (double) time * bpm / (60.0 * rate); }

    std::vector<TimedNote> play (PlaybackHarness& h, const std::vector<HostBlock>& blocks, const std::function<double (int64_t)>& beatsOf) const
    {
        std::vector<TimedNote> sent;
        for (const auto& block : blocks)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setPpqPosition (rounding (beatsOf (block.time)));
            info.setBpm (bpm);
            info.setIsPlaying (block.playing);
            info.setTimeInSamples (block.time);
            h.host.position = info;
            for (const auto& n : h.run (block.numSamples))
                if (n.isNote)
                    sent.push_back ({ block.time + n.sample, n.note, n.velocity });
        }
        return sent;
    }

    std::vector<TimedNote> play (PlaybackHarness& h, const std::vector<HostBlock>& blocks) const
    {
        return play (h, blocks, [this] (int64_t time) { return beatsAt (time); });
    }
};

std::vector<HostBlock> rollingBlocks (int64_t from, int numSamples, int count)
{
    std::vector<HostBlock> blocks;
    for (int b = 0; b < count; ++b)
        blocks.push_back ({ from + (int64_t) b * numSamples, numSamples, true });
    return blocks;
}

// Note-ons of pitches already sounding at that point of the output.
std::vector<TimedNote> noteOnsOfSoundingNotes (const std::vector<TimedNote>& sent)
{
    std::array<bool, 128> sounding {};
    std::vector<TimedNote> repeated;
    for (const auto& n : sent)
    {
        if (n.velocity > 0 && sounding[(size_t) n.note])
            repeated.push_back (n);
        sounding[(size_t) n.note] = n.velocity > 0;
    }
    return repeated;
}

// Samples by which each note-on misses the sixteenth grid of a host at `bpm` and `rate`.
std::vector<double> gridMisses (const std::vector<TimedNote>& sent, double bpm, double rate)
{
    const double samplesPerStep = 0.25 * 60.0 * rate / bpm;
    std::vector<double> misses;
    for (const auto& n : sent)
        if (n.velocity > 0)
        {
            const double steps = (double) n.time / samplesPerStep;
            const double miss = std::ceil (std::round (steps) * samplesPerStep - 1e-7) - (double) n.time;
            if (miss != 0.0)
                misses.push_back (miss);
        }
    return misses;
}

} // namespace

TEST (HostRounding, RoundedBeatPositionsPlayTheExactGridWithoutRestarts)
{
    struct Case { double bpm, rate; int block; const char* rounding; };
    const Case cases[] = {
        { 128.0, 48000.0, 1024, "down" },   { 128.0, 48000.0, 1024, "nearest" }, { 128.0, 44100.0, 512, "down" },
        { 140.0, 96000.0, 256, "nearest" }, { 90.0, 48000.0, 333, "down" },      { 174.0, 44100.0, 2048, "nearest" },
        { 60.0, 192000.0, 4096, "down" },   { 400.0, 22050.0, 64, "down" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.bpm << " BPM, " << c.rate << " Hz, blocks of " << c.block << ", rounded " << c.rounding);
        const auto rounding = std::string (c.rounding) == "down" ? downToTicks : toNearestTick;
        const int blocks = (int) std::ceil (4.0 * 8.0 * 60.0 * c.rate / c.bpm / c.block); // eight bars
        const auto roll = rollingBlocks (0, c.block, blocks);

        PlaybackHarness exact (c.rate), rounded (c.rate);
        const auto reference = RoundingHost { c.bpm, c.rate, exactly }.play (exact, roll);
        const auto sent = RoundingHost { c.bpm, c.rate, rounding }.play (rounded, roll);

        ASSERT_FALSE (reference.empty());
        EXPECT_TRUE (gridMisses (reference, c.bpm, c.rate).empty());
        EXPECT_EQ (sent, reference) << "the same notes at the same samples as from an exact host";
        EXPECT_TRUE (noteOnsOfSoundingNotes (sent).empty());
        EXPECT_TRUE (gridMisses (sent, c.bpm, c.rate).empty());
    }
}

TEST (HostRounding, ALocateToAnySamplePlaysTheExactGridFromThere)
{
    // The host plays 20 blocks from the start, is located to a sample between two ticks of its
    // beat position and plays on for four bars: from there too, the notes must fall where an
    // exact host's fall (the note under way at the new place chased at it, then on the grid).
    struct Case { double bpm, rate; int block; const char* rounding; int64_t locateTo; };
    const Case cases[] = {
        { 128.0, 96000.0, 1024, "nearest", 123457 }, { 128.0, 96000.0, 256, "down", 500001 },
        { 140.0, 48000.0, 512, "nearest", 77777 },   { 90.0, 44100.0, 333, "down", 1000003 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.bpm << " BPM, " << c.rate << " Hz, blocks of " << c.block << ", rounded "
                                           << c.rounding << ", located to " << c.locateTo);
        const auto rounding = std::string (c.rounding) == "down" ? downToTicks : toNearestTick;
        auto blocks = rollingBlocks (0, c.block, 20);
        const auto afterLocate = rollingBlocks (c.locateTo, c.block, (int) std::ceil (4.0 * 4.0 * 60.0 * c.rate / c.bpm / c.block));
        blocks.insert (blocks.end(), afterLocate.begin(), afterLocate.end());

        PlaybackHarness exact (c.rate), rounded (c.rate);
        const auto reference = RoundingHost { c.bpm, c.rate, exactly }.play (exact, blocks);
        const auto sent = RoundingHost { c.bpm, c.rate, rounding }.play (rounded, blocks);

        std::vector<TimedNote> onGridAfterLocate;
        for (const auto& n : sent)
            if (n.time > c.locateTo)
                onGridAfterLocate.push_back (n);
        ASSERT_GT (onGridAfterLocate.size(), 16u);
        EXPECT_EQ (sent, reference) << "the same notes at the same samples as from an exact host";
        EXPECT_EQ (gridMisses (onGridAfterLocate, c.bpm, c.rate), std::vector<double> {});
    }
}

TEST (HostRounding, RealJumpsStillEndAndChaseTheNotes)
{
    // Default phrase at 128 BPM and 48 kHz, the host rounding down to ticks, 1024-sample
    // blocks: 40 blocks from the start, then 20 more from where the host moved to.
    constexpr double bpm = 128.0, rate = 48000.0;
    constexpr int block = 1024;
    const RoundingHost host { bpm, rate, downToTicks };

    struct Case { const char* name; int64_t newTime; double beatShift; };
    const Case cases[] = {
        { "relocate forward", 400000, 0.0 },
        { "loop back to the start", 0, 0.0 },
        { "beat position moves while the sample clock runs on", 40 * block, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackHarness h (rate);
        const auto before = host.play (h, rollingBlocks (0, block, 40));
        const auto after = host.play (h, rollingBlocks (c.newTime, block, 20),
                                      [&] (int64_t time) { return host.beatsAt (time) + c.beatShift; });

        EXPECT_TRUE (noteOnsOfSoundingNotes (before).empty()) << "no restarts while the host runs on";
        EXPECT_TRUE (gridMisses (before, bpm, rate).empty());

        std::array<bool, 128> sounding {};
        for (const auto& n : before)
            sounding[(size_t) n.note] = n.velocity > 0;
        std::vector<TimedNote> endsAtJump;
        for (int note = 0; note < 128; ++note)
            if (sounding[(size_t) note])
                endsAtJump.push_back ({ c.newTime, note, 0 });
        ASSERT_FALSE (endsAtJump.empty()) << "a note sounds when the host jumps";

        std::vector<TimedNote> atJump;
        for (const auto& n : after)
            if (n.time == c.newTime)
                atJump.push_back (n);

        ASSERT_EQ (atJump.size(), endsAtJump.size() + 1) << "the sounding notes end and the note under way is chased";
        EXPECT_EQ (std::vector<TimedNote> (atJump.begin(), atJump.end() - 1), endsAtJump);
        EXPECT_GT (atJump.back().velocity, 0);
        EXPECT_TRUE (noteOnsOfSoundingNotes (after).empty());
    }
}

TEST (HostRounding, LatencyPreRollNeverSendsANoteOnForASoundingNote)
{
    // A host that compensates 272 samples of latency at 1024-sample cycles runs the plug-in
    // ahead of its transport: stopped cycles, then a cycle split into 752 samples whose beat
    // position is 752 samples before the start and 272 samples from the start, then whole
    // cycles from 272; it rounds each beat position toward zero to 1/1920 of a quarter note,
    // so the second part starts two samples before the end of the first. Step 0 of the
    // default phrase (C3, MIDI 48) falls on the start. One known host reports sample time 0
    // for both parts of the split cycle; a host whose sample clock runs through them is
    // followed the same way.
    constexpr double bpm = 128.0, rate = 48000.0;
    const auto beatsAt = [] (double time) { return time * bpm / (60.0 * rate); };

    struct Block { int64_t time; double beats; int numSamples; bool playing; };
    struct Case { const char* name; int64_t firstPartTime; };
    const Case cases[] = { { "sample time 0 for both parts", 0 }, { "sample clock running through", -752 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<Block> blocks = { { 0, 0.0, 1024, false }, { 0, 0.0, 1024, false },
                                      { c.firstPartTime, towardZeroInTicks (beatsAt (-752)), 752, true },
                                      { 0, 0.0, 272, true } };
        for (int b = 0; b < 60; ++b)
            blocks.push_back ({ 272 + b * 1024, towardZeroInTicks (beatsAt (272 + b * 1024)), 1024, true });

        PlaybackHarness h (rate);
        std::vector<TimedNote> sent;
        for (const auto& block : blocks)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setPpqPosition (block.beats);
            info.setBpm (bpm);
            info.setIsPlaying (block.playing);
            info.setTimeInSamples (block.time);
            h.host.position = info;
            const int64_t playedFrom = (int64_t) std::llround (block.beats / beatsAt (1.0));
            for (const auto& n : h.run (block.numSamples))
                sent.push_back ({ playedFrom + n.sample, n.note, n.velocity });
        }

        EXPECT_EQ (noteOnsOfSoundingNotes (sent), std::vector<TimedNote> {}) << "no second note-on without a note-off";
        std::vector<TimedNote> startNotes;
        for (const auto& n : sent)
            if (n.note == 48 && n.velocity > 0 && n.time <= 0)
                startNotes.push_back (n);
        EXPECT_EQ (startNotes.size(), 1u) << "C3 starts once, at the transport start";
    }
}

TEST (HostRounding, TempoChangeInsideABlockIsFollowedWithoutRestarts)
{
    // 128 BPM up to quarter note 8 (sample 180000, inside a 1024-sample block), then 150 BPM;
    // the host reports each block's starting tempo and its beat position rounded down to ticks.
    // Every step of the phrase starts a note of its own, so each step gives one note-on. The
    // position after the change is known only as exactly as the host reports it: one tick.
    constexpr double rate = 48000.0, changeBeat = 8.0;
    constexpr int block = 1024;
    const auto beatsPerSample = [] (double bpm) { return bpm / (60.0 * rate); };
    const double changeTime = changeBeat / beatsPerSample (128.0);
    const auto tempoAt = [&] (int64_t time) { return (double) time < changeTime ? 128.0 : 150.0; };
    const auto beatsAt = [&] (double time)
    {
        return time < changeTime ? time * beatsPerSample (128.0) : changeBeat + (time - changeTime) * beatsPerSample (150.0);
    };
    const auto timeOfBeat = [&] (double beats)
    {
        return beats < changeBeat ? beats / beatsPerSample (128.0) : changeTime + (beats - changeBeat) / beatsPerSample (150.0);
    };

    PlaybackHarness h (rate);
    h.usePhrase (phraseOf (16, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"));
    std::vector<TimedNote> sent;
    const int blocks = 400;
    for (int b = 0; b < blocks; ++b)
    {
        const int64_t time = (int64_t) b * block;
        juce::AudioPlayHead::PositionInfo info;
        info.setPpqPosition (downToTicks (beatsAt ((double) time)));
        info.setBpm (tempoAt (time));
        info.setIsPlaying (true);
        info.setTimeInSamples (time);
        h.host.position = info;
        for (const auto& n : h.run (block))
            sent.push_back ({ time + n.sample, n.note, n.velocity });
    }

    EXPECT_TRUE (noteOnsOfSoundingNotes (sent).empty());

    const int64_t end = (int64_t) blocks * block;
    const int64_t changeBlockEnd = ((int64_t) changeTime / block + 1) * block;
    std::vector<int64_t> onTimes, expectedTimes;
    for (const auto& n : sent)
        if (n.velocity > 0 && n.time >= changeBlockEnd)
            onTimes.push_back (n.time);
    for (int step = 0; timeOfBeat (step * 0.25) < (double) end; ++step)
    {
        const auto time = (int64_t) std::ceil (timeOfBeat (step * 0.25) - 1e-7);
        if (time >= changeBlockEnd)
            expectedTimes.push_back (time);
    }
    ASSERT_EQ (onTimes.size(), expectedTimes.size()) << "one note-on per step";
    const double tickSamples = 1.0 / ticksPerQuarter / beatsPerSample (150.0);
    for (size_t i = 0; i < onTimes.size(); ++i)
        EXPECT_LE (std::abs ((double) (onTimes[i] - expectedTimes[i])), tickSamples) << "on the grid of the new tempo, step " << i;
}

namespace
{

// A known LV2 host at 1024-sample cycles with 272 samples of latency: it runs the plug-in
// ahead of its transport and reports bar and beat inside the bar, the beat rounded to the
// nearest tick, with the sample position, at the start of almost every cycle. It splits a
// cycle at a location (the end of a loop range, behind the latency while not looping),
// reports at the start of both parts, and then skips the report of the next whole cycle.
constexpr int knownHostCycle = 1024, knownHostLatency = 272;

struct Lv2Block
{
    HostBlock block;
    bool reported;
};

// Whole cycles from `from` while before `until`, the one holding `splitAt` in two parts, the
// cycle after the split unreported.
void addCycles (std::vector<Lv2Block>& blocks, int64_t from, int64_t until, int64_t splitAt)
{
    bool splitJustEnded = false;
    for (int64_t time = from; time < until; time += knownHostCycle)
    {
        if (time < splitAt && splitAt < time + knownHostCycle)
        {
            blocks.push_back ({ { time, (int) (splitAt - time), true }, true });
            blocks.push_back ({ { splitAt, (int) (time + knownHostCycle - splitAt), true }, true });
            splitJustEnded = true;
            continue;
        }
        blocks.push_back ({ { time, knownHostCycle, true }, ! std::exchange (splitJustEnded, false) });
    }
}

std::vector<TimedNote> playLv2 (PlaybackHarness& h, const std::vector<Lv2Block>& blocks, double bpm, const std::function<double (int64_t)>& beatsOf)
{
    std::vector<TimedNote> sent;
    for (const auto& [block, reported] : blocks)
    {
        h.host.reportNothing();
        if (reported)
        {
            const double beats = beatsOf (block.time);
            const double bar = std::floor (beats / 4.0);
            juce::AudioPlayHead::PositionInfo info;
            info.setBarCount ((int64_t) bar);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            info.setBpm (bpm);
            info.setIsPlaying (block.playing);
            info.setTimeInSamples (block.time);
            info.setTimeInSeconds ((double) block.time / h.rate);
            h.host.position = info;
            h.processor.receiveLv2BarBeat ((float) toNearestTick (beats - 4.0 * bar));
        }
        for (const auto& n : h.run (block.numSamples))
            if (n.isNote)
                sent.push_back ({ block.time + n.sample, n.note, n.velocity });
    }
    return sent;
}

std::vector<HostBlock> hostBlocksOf (const std::vector<Lv2Block>& blocks)
{
    std::vector<HostBlock> hostBlocks;
    for (const auto& b : blocks)
        hostBlocks.push_back (b.block);
    return hostBlocks;
}

} // namespace

TEST (HostRounding, Lv2BarAndBeatOfAKnownHostAroundASplitCyclePlayTheExactGrid)
{
    // The plug-in must play what a host with the exact position in every block gets: no
    // restarted note, every note-on on the grid. A session whose tempo changed earlier has bar
    // and beat away from the sample position at the present tempo.
    constexpr double bpm = 128.0, rate = 48000.0;
    const RoundingHost host { bpm, rate, exactly };

    struct Case { const char* name; int64_t splitAt; double beatsAheadOfSampleTime; };
    const Case cases[] = {
        { "loop range ending on beat 3, inside C3", 67500 + knownHostLatency, 0.0 },
        { "a split early in a cycle", knownHostLatency + 30 * knownHostCycle + 100, 0.0 },
        { "a split late in a cycle", knownHostLatency + 50 * knownHostCycle + 1000, 0.0 },
        { "loop range ending on beat 3, after an earlier tempo change", 66375 + knownHostLatency, 0.05 },
        { "a split early in a cycle, after an earlier tempo change", knownHostLatency + 30 * knownHostCycle + 100, 0.3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<Lv2Block> blocks = { { { 0, knownHostLatency, true }, true } };
        addCycles (blocks, knownHostLatency, knownHostLatency + 80 * knownHostCycle, c.splitAt);
        const auto beatsOf = [&] (int64_t time) { return host.beatsAt (time) + c.beatsAheadOfSampleTime; };

        PlaybackHarness exact (rate), lv2 (rate, juce::AudioProcessor::wrapperType_LV2);
        const auto reference = host.play (exact, hostBlocksOf (blocks), beatsOf);
        const auto sent = playLv2 (lv2, blocks, bpm, beatsOf);

        ASSERT_FALSE (reference.empty());
        EXPECT_TRUE (noteOnsOfSoundingNotes (sent).empty());
        EXPECT_EQ (sent, reference) << "the same notes at the same samples as from an exact host";
    }
}

TEST (HostRounding, Lv2BarAndBeatOfAKnownHostLoopingPlayTheExactGrid)
{
    // The host locates to the loop start (beat 1.05) and pre-rolls the latency: stopped cycles
    // at the loop start plus the latency, then the 752 samples before the loop start and the
    // first 272 of it in one cycle; at the loop end (beat 3, where C3 starts) it splits the
    // cycle and goes on from the loop start. The rounded beat at the start of the pre-roll lies
    // two samples ahead of the exact one; a position continued from it would start C3 just
    // before the loop end, where the host drops it.
    constexpr double bpm = 128.0, rate = 48000.0;
    const RoundingHost host { bpm, rate, exactly };
    const int64_t loopStart = 23625, loopEnd = 67500;

    std::vector<Lv2Block> blocks = { { { loopStart + knownHostLatency, knownHostCycle, false }, true },
                                     { { loopStart + knownHostLatency, knownHostCycle, false }, false },
                                     { { loopStart + knownHostLatency - knownHostCycle, knownHostCycle - knownHostLatency, true }, true },
                                     { { loopStart, knownHostLatency, true }, true } };
    int64_t time = loopStart + knownHostLatency;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (; time + knownHostCycle <= loopEnd; time += knownHostCycle)
            blocks.push_back ({ { time, knownHostCycle, true }, true });
        const int beforeEnd = (int) (loopEnd - time);
        blocks.push_back ({ { time, beforeEnd, true }, true });
        blocks.push_back ({ { loopStart, knownHostCycle - beforeEnd, true }, true });
        time = loopStart + knownHostCycle - beforeEnd;
    }

    PlaybackHarness exact (rate), lv2 (rate, juce::AudioProcessor::wrapperType_LV2);
    const auto beatsOf = [&] (int64_t t) { return host.beatsAt (t); };
    const auto reference = host.play (exact, hostBlocksOf (blocks), beatsOf);
    const auto sent = playLv2 (lv2, blocks, bpm, beatsOf);

    ASSERT_FALSE (reference.empty());
    EXPECT_EQ (sent, reference) << "the same notes at the same samples as from an exact host";
}

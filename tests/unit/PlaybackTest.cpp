/*
 * Drives the real processor through the playback harness and checks how it decides whether to
 * play, which tempo and phrase position it uses, and what MIDI and audio it sends. Transport tests
 * combine the follow parameter, host reports and PLAY/STOP requests block by block, and check the
 * status after each block. Host tests feed out-of-range, pre-roll and LV2-style reports. Output
 * tests compare two runs that differ in a single input, such as block splitting, the monitor
 * setting or incoming MIDI, and expect the same notes or samples. Each test builds fresh harnesses
 * at 48 kHz.
 */
#include "PlaybackHarness.h"
#include "SequencerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
using Request = TavroProcessor::TransportRequest;

// Not used as a host tempo anywhere below, so the status tempo shows whether the phrase's clock or
// the host's is in use.
constexpr double phraseTempo = 100.0;
constexpr double hostTempo = 128.0;

// The processor's own phrase at a tempo that tells it apart from the host's.
vn::Melody defaultPhraseAt (PlaybackHarness& h, double tempo = phraseTempo)
{
    // Keeps every setting of the processor's current phrase and changes only its tempo.
    auto phrase = h.processor.melody();
    phrase.tempo = (int) tempo;
    return phrase;
}

// True only if every sample of every channel is exactly zero.
bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (c, i) != 0.0f)
                return false;
    return true;
}

// The status fields the tests compare, copied out so that one call gives all five.
struct Status
{
    bool playing, following, localOverride;
    double tempo, position;
};

Status statusOf (const TavroProcessor& p)
{
    return { p.playbackStatus().playing, p.playbackStatus().following, p.playbackStatus().localOverride, p.playbackStatus().tempo, p.playbackStatus().phrasePosition };
}

} // namespace

// A position of -1 means no phrase position while stopped; the tempo still follows the host
// although nothing plays.
TEST (PlaybackTransport, FollowingAStoppedHostPlaysNothing)
{
    PlaybackHarness h;
    h.host.report (3.0, hostTempo, false);
    EXPECT_TRUE (h.runBlocks (8, 512).empty());
    const auto s = statusOf (h.processor);
    EXPECT_FALSE (s.playing);
    EXPECT_TRUE (s.following);
    EXPECT_EQ (s.position, -1.0);
    EXPECT_EQ (s.tempo, hostTempo);
}

TEST (PlaybackTransport, FollowingAPlayingHostPlaysFromItsPosition)
{
    PlaybackHarness h;
    auto phrase = defaultPhraseAt (h);
    phrase.length = 16;
    // 16 steps make 4 beats, so the host's ppq 6.0 falls at phrase position 6 − 4 = 2.0.
    h.usePhrase (phrase);
    h.host.report (6.0, hostTempo, true);

    auto notes = h.runBlocks (1, 512);
    EXPECT_EQ (h.processor.playbackStatus().tempo, hostTempo);
    EXPECT_DOUBLE_EQ (h.processor.playbackStatus().phrasePosition, 2.0);
    // Notes of the later blocks are shifted by 512 samples, the first block's length, so that all
    // of them lie on one timeline starting at the first block.
    for (const auto& n : h.runBlocks (40, 512))
        notes.push_back ({ n.sample + 512, n.channel, n.note, n.velocity, n.isNote });

    // A separate sequencer plays the same phrase from ppq 6.0 over 41 blocks at 128 / (60 × 48000)
    // beats per sample, which gives the notes the processor should have sent on channel 1.
    tavro::Sequencer sequencer;
    std::vector<SentNote> expected;
    for (const auto& e : playSpans (sequencer, phrase, 6.0, 41 * 512, hostTempo / (60.0 * 48000.0)))
        expected.push_back ({ (int) e.sample, 1, e.note, e.velocity, true });
    EXPECT_FALSE (expected.empty());
    EXPECT_EQ (notes, expected);
}

TEST (PlaybackTransport, FollowLocalPlayAndStopInTheOrderOfEvents)
{
    enum class Host { absent, stopped, playing };
    // What is set before a block (follow, host state, request) and the status expected after it.
    struct Block
    {
        bool follow;
        Host host;
        Request request;
        bool playing, following, localOverride;
        double tempo;
    };
    struct Scenario { const char* name; std::vector<Block> blocks; };
    // Each block reports the host at ppq 8.0, playing or stopped, or reports nothing for an absent
    // host.
    const Scenario scenarios[] = {
        { "a stopped host plays nothing until PLAY; its start takes over and its stop stops",
          { { true, Host::stopped, Request::none, false, true, false, hostTempo },
            { true, Host::stopped, Request::play, true, true, true, hostTempo },
            { true, Host::stopped, Request::none, true, true, true, hostTempo },
            { true, Host::playing, Request::none, true, true, false, hostTempo },
            { true, Host::stopped, Request::none, false, true, false, hostTempo } } },
        { "without following only PLAY and STOP count, at the phrase's tempo",
          { { false, Host::playing, Request::none, false, false, false, phraseTempo },
            { false, Host::playing, Request::play, true, false, true, phraseTempo },
            { false, Host::stopped, Request::none, true, false, true, phraseTempo },
            { false, Host::playing, Request::none, true, false, true, phraseTempo },
            { false, Host::playing, Request::stop, false, false, true, phraseTempo } } },
        { "STOP silences a playing host until the host's next stop or start",
          { { true, Host::playing, Request::none, true, true, false, hostTempo },
            { true, Host::playing, Request::stop, false, true, true, hostTempo },
            { true, Host::playing, Request::none, false, true, true, hostTempo },
            { true, Host::stopped, Request::none, false, true, false, hostTempo },
            { true, Host::playing, Request::none, true, true, false, hostTempo } } },
        { "a restored state hands the transport back to the host",
          { { true, Host::playing, Request::stop, false, true, true, hostTempo },
            { true, Host::playing, Request::followHost, true, true, false, hostTempo } } },
        { "following a host that already plays ends a local play",
          { { false, Host::playing, Request::play, true, false, true, phraseTempo },
            { true, Host::playing, Request::none, true, true, false, hostTempo } } },
        { "following a stopped host keeps a local play, at the host's tempo",
          { { false, Host::stopped, Request::play, true, false, true, phraseTempo },
            { true, Host::stopped, Request::none, true, true, true, hostTempo },
            { false, Host::stopped, Request::none, true, false, true, phraseTempo } } },
        { "a host without a position is not followed",
          { { true, Host::absent, Request::none, false, false, false, phraseTempo },
            { true, Host::absent, Request::play, true, false, true, phraseTempo },
            { true, Host::absent, Request::followHost, false, false, false, phraseTempo } } },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        PlaybackHarness h;
        // A phrase at 100 BPM, so the expected tempo shows whether the host's or the phrase's
        // clock is used.
        h.usePhrase (defaultPhraseAt (h));
        int index = 0;
        for (const auto& b : scenario.blocks)
        {
            SCOPED_TRACE (::testing::Message() << "block " << index++);
            // Set in every block, because the scenarios switch following on and off between
            // blocks.
            h.setParameter (tavro::parameters::follow.id, b.follow ? 1.0f : 0.0f);
            if (b.host == Host::absent)
                h.host.reportNothing();
            else
                h.host.report (8.0, hostTempo, b.host == Host::playing);
            h.processor.requestTransport (b.request);

            h.run (512);
            const auto s = statusOf (h.processor);
            EXPECT_EQ (s.playing, b.playing);
            EXPECT_EQ (s.following, b.following);
            EXPECT_EQ (s.localOverride, b.localOverride);
            EXPECT_EQ (s.tempo, b.tempo);
            // Every request is taken within the block in which it was made.
            EXPECT_EQ (h.processor.pendingTransportRequest(), Request::none);
        }
    }
}

TEST (PlaybackTransport, FollowingBeginningOrEndingRestartsTheNotesUnderWay)
{
    PlaybackHarness h;
    auto phrase = phraseOf (16, "0");
    phrase.tempo = (int) phraseTempo;
    h.usePhrase (phrase);
    h.setParameter (tavro::parameters::follow.id, 0.0f);
    h.host.report (0.0, hostTempo, false);
    h.processor.requestTransport (Request::play);
    // Local play sounds note 48 at sample 0 of the first block.
    EXPECT_EQ (h.run (512), (std::vector<SentNote> { { 0, vn::midiChannel, 48, vn::plainVelocity, true } }));
    // The note continues across the block boundary, so nothing new is sent.
    EXPECT_TRUE (h.run (512).empty()) << "a seamless block";

    // Switching follow on, and then off again, must each end the sounding note and start it again
    // at sample 0 of the next block.
    const std::vector<SentNote> restarted { { 0, vn::midiChannel, 48, 0, true }, { 0, vn::midiChannel, 48, vn::plainVelocity, true } };
    h.setParameter (tavro::parameters::follow.id, 1.0f);
    EXPECT_EQ (h.run (512), restarted);
    h.setParameter (tavro::parameters::follow.id, 0.0f);
    EXPECT_EQ (h.run (512), restarted);
}

TEST (PlaybackTransport, HostStartRestartsTheNotesEvenWhereTheLocalPlayWas)
{
    PlaybackHarness h;
    h.usePhrase (phraseOf (16, "0"));
    h.host.report (0.0, hostTempo, false);
    h.processor.requestTransport (Request::play);
    EXPECT_EQ (h.run (512), (std::vector<SentNote> { { 0, vn::midiChannel, 48, vn::plainVelocity, true } }));

    // 512 samples at 128 BPM is 512 × 128 / 2880000 ≈ 0.0228 beats, where local play has reached
    // after one block.
    const double localPosition = 512 * (hostTempo / (48000.0 * 60.0));
    h.host.report (localPosition, hostTempo, true);
    // Although the host starts exactly where local play already is, its start still ends the note
    // and sounds it again, and it clears the local override.
    EXPECT_EQ (h.run (512), (std::vector<SentNote> { { 0, vn::midiChannel, 48, 0, true }, { 0, vn::midiChannel, 48, vn::plainVelocity, true } }));
    EXPECT_FALSE (h.processor.playbackStatus().localOverride);
}

// Only the last request before a block is taken: STOP replaces PLAY, so the playing host is
// silenced as a local override.
TEST (PlaybackTransport, LaterRequestReplacesAnUntakenOne)
{
    PlaybackHarness h;
    h.host.report (0.0, hostTempo, true);
    h.processor.requestTransport (Request::play);
    h.processor.requestTransport (Request::stop);
    h.run (512);
    EXPECT_FALSE (h.processor.playbackStatus().playing);
    EXPECT_TRUE (h.processor.playbackStatus().localOverride);
}

TEST (PlaybackTransport, LocalPlayStartsAtTheFirstStepAndAdvancesByEachBlock)
{
    PlaybackHarness h;
    h.usePhrase (defaultPhraseAt (h));
    h.setParameter (tavro::parameters::follow.id, 0.0f);
    // 1000 samples at 100 BPM is 1000 × 100 / 2880000 ≈ 0.0347 beats per block; the default phrase
    // is 32 steps, so the position wraps at 8 beats.
    const double beatsPerBlock = 1000 * phraseTempo / (60.0 * 48000.0);

    h.processor.requestTransport (Request::play);
    const auto first = h.run (1000);
    ASSERT_FALSE (first.empty());
    EXPECT_EQ (first.front().sample, 0) << "step 0 sounds at once";
    // The status gives the position at the start of the last block played, so it is 0 after the
    // first block and block × beatsPerBlock after later ones.
    EXPECT_EQ (h.processor.playbackStatus().phrasePosition, 0.0);

    for (int block = 1; block < 60; ++block)
    {
        h.run (1000);
        EXPECT_NEAR (h.processor.playbackStatus().phrasePosition, std::fmod (block * beatsPerBlock, 8.0), 1e-9);
    }

    h.processor.requestTransport (Request::stop);
    h.run (1000);
    // After STOP the position is -1, as it is for a stopped host.
    EXPECT_EQ (h.processor.playbackStatus().phrasePosition, -1.0);
    h.processor.requestTransport (Request::play);
    h.run (1000);
    EXPECT_EQ (h.processor.playbackStatus().phrasePosition, 0.0) << "PLAY starts from the beginning again";
}

// A host report counts only with a tempo from 20 to 400 BPM inclusive and a finite position whose
// size is below 1e9; a value outside those bounds, or a missing one, leaves the processor stopped
// at the phrase's tempo.
TEST (PlaybackHost, ValuesOutOfRangeAreIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* name; juce::Optional<double> ppq, bpm; bool followed; };
    const Case cases[] = {
        { "10 BPM", 4.0, 10.0, false },
        { "500 BPM", 4.0, 500.0, false },
        { "just below 20 BPM", 4.0, 19.999, false },
        { "20 BPM", 4.0, 20.0, true },
        { "400 BPM", 4.0, 400.0, true },
        { "just above 400 BPM", 4.0, 400.001, false },
        { "tempo not a number", 4.0, nan, false },
        { "position not a number", nan, 120.0, false },
        { "infinite position", inf, 120.0, false },
        { "minus infinite position", -inf, 120.0, false },
        { "position 1e9", 1e9, 120.0, false },
        { "position -1e9", -1e9, 120.0, false },
        { "position just below 1e9", 999999999.0, 120.0, true },
        { "no position", juce::nullopt, 120.0, false },
        { "no tempo", 4.0, juce::nullopt, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackHarness h;
        h.usePhrase (defaultPhraseAt (h));
        juce::AudioPlayHead::PositionInfo info;
        info.setPpqPosition (c.ppq);
        info.setBpm (c.bpm);
        info.setIsPlaying (true);
        // The position is set directly, because report() always supplies both a position and a
        // tempo and could not leave either one out.
        h.host.position = info;

        const auto notes = h.run (512);
        const auto s = statusOf (h.processor);
        EXPECT_EQ (s.following, c.followed);
        EXPECT_EQ (s.playing, c.followed);
        EXPECT_EQ (notes.empty(), ! c.followed);
        EXPECT_EQ (s.tempo, c.followed ? *c.bpm : phraseTempo);
    }
}

TEST (PlaybackHost, PreRollGivesAPositionInsideThePhrase)
{
    struct Case { double ppq, position; };
    // The 32-step phrase is 8 beats, so the host ppq wraps into [0, 8): for example, −20.5 + 24 =
    // 3.5 and 17 − 16 = 1.
    const Case cases[] = { { -1.0, 7.0 }, { -8.0, 0.0 }, { -0.25, 7.75 }, { -20.5, 3.5 }, { -1e-12, 0.0 }, { 17.0, 1.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ppq);
        PlaybackHarness h; // 32 steps: 8 quarter notes
        h.host.report (c.ppq, hostTempo, true);
        h.run (256);
        const double position = h.processor.playbackStatus().phrasePosition;
        EXPECT_GE (position, 0.0);
        EXPECT_LT (position, 8.0);
        // For −1e-12 only the range is checked, not the exact value.
        if (c.ppq != -1e-12)
        {
            EXPECT_DOUBLE_EQ (position, c.position);
        }
    }
}

// The LV2 harness gets one report and then none; it must keep counting forward by itself and send
// exactly what a harness whose host reports the advanced position in every block sends.
TEST (PlaybackHost, Lv2HostReportingOnlyChangesIsFollowedInEveryBlock)
{
    PlaybackHarness everyBlock;
    PlaybackHarness lv2 (48000.0, juce::AudioProcessor::wrapperType_LV2);
    everyBlock.host.report (1.5, 132.0, true);
    lv2.host.report (1.5, 132.0, true);

    for (int block = 0; block < 200; ++block)
    {
        SCOPED_TRACE (block);
        EXPECT_EQ (lv2.run (480), everyBlock.run (480));
        lv2.host.reportNothing();
        everyBlock.advanceHost (480);
        EXPECT_TRUE (lv2.processor.playbackStatus().following);
        EXPECT_NEAR (lv2.processor.playbackStatus().phrasePosition, everyBlock.processor.playbackStatus().phrasePosition, 1e-9);
    }
}

TEST (PlaybackHost, Lv2PositionWithoutBeatsIsTakenFromTheSampleTime)
{
    PlaybackHarness lv2 (48000.0, juce::AudioProcessor::wrapperType_LV2);
    juce::AudioPlayHead::PositionInfo info;
    // 5 s is ten beats at 120 BPM, which wraps to 2.0 in the 8-beat phrase; the next block adds
    // 480 × 120 / 2880000 = 0.02 beats.
    info.setTimeInSamples (48000 * 5); // five seconds at 120 BPM: ten quarter notes
    info.setBpm (120.0);
    info.setIsPlaying (true);
    lv2.host.position = info;

    lv2.run (480);
    EXPECT_TRUE (lv2.processor.playbackStatus().following);
    EXPECT_DOUBLE_EQ (lv2.processor.playbackStatus().phrasePosition, 2.0);
    lv2.host.reportNothing();
    lv2.run (480);
    EXPECT_DOUBLE_EQ (lv2.processor.playbackStatus().phrasePosition, 2.02);
}

// An LV2 host like jalv reports bar, beat inside the bar, time signature, tempo and frame, but
// no beat count, and only when its transport changes; across a tempo change the plug-in must
// play exactly what it plays for a host that reports the exact position in every block.
TEST (PlaybackHost, Lv2BarAndBeatAreFollowedAcrossTempoChanges)
{
    struct Change { double from, to; };
    for (const auto& change : { Change { 128.0, 60.0 }, Change { 128.0, 300.0 } })
    {
        SCOPED_TRACE (::testing::Message() << change.from << " to " << change.to << " BPM");
        PlaybackHarness everyBlock;
        PlaybackHarness lv2 (48000.0, juce::AudioProcessor::wrapperType_LV2);
        // The tempo changes at block 300, and 600 more blocks follow at the new tempo.
        constexpr int blockSize = 256, changeBlock = 300;

        // The test keeps the exact beat position itself and reports it to the every-block harness.
        double ppq = 0.0;
        for (int block = 0; block < changeBlock + 600; ++block)
        {
            SCOPED_TRACE (block);
            const double bpm = block < changeBlock ? change.from : change.to;
            everyBlock.host.report (ppq, bpm, true);
            lv2.host.reportNothing();
            // The LV2 side gets a full report only at the start and at the tempo change: bar
            // count, 4/4, sample time and tempo, with the beat inside the bar passed separately.
            if (block == 0 || block == changeBlock)
            {
                juce::AudioPlayHead::PositionInfo info;
                // In 4/4 a bar holds 4 beats; ppq 9.5, for example, gives bar 2 and 1.5 beats into
                // that bar.
                const auto bar = std::floor (ppq / 4.0);
                info.setBarCount ((int64_t) bar);
                info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
                info.setTimeInSamples ((int64_t) block * blockSize);
                info.setBpm (bpm);
                info.setIsPlaying (true);
                lv2.host.position = info;
                lv2.processor.receiveLv2BarBeat (ppq - 4.0 * bar);
            }
            ASSERT_EQ (lv2.run (blockSize), everyBlock.run (blockSize));
            // Advanced after the block, so the next report carries the start of the next block at
            // the tempo this block used.
            ppq += blockSize * bpm / (60.0 * 48000.0);
        }
    }
}

TEST (PlaybackHost, OtherFormatsFollowOnlyTheBlocksTheHostReports)
{
    // Default format: a block without a report is not followed.
    PlaybackHarness h;
    h.host.report (1.5, 132.0, true);
    h.run (480);
    EXPECT_TRUE (h.processor.playbackStatus().following);
    h.host.reportNothing();
    h.run (480);
    EXPECT_FALSE (h.processor.playbackStatus().following);
}

TEST (PlaybackOutput, ANewProcessorFollowsTheHostAndSoundsThePreview)
{
    // The defaults: following on, preview sound on, level 0.18, the first tone. A processor set
    // to them by hand and one set to anything else show which of them a new processor has.
    struct Setting { const char* id; float value, other; };
    // For each setting, the default value and a different value that must change the sound.
    const Setting settings[] = { { "follow", 1.0f, 0.0f }, { "monitor", 1.0f, 0.0f }, { "level", 0.18f, 0.3f }, { "tone", 0.0f, 2.0f } };

    // Plays one 512-sample block from ppq 0 and returns the first channel's samples.
    const auto play = [] (PlaybackHarness& h)
    {
        h.host.report (0.0, hostTempo, true);
        h.run (512);
        return std::vector<float> (h.buffer.getReadPointer (0), h.buffer.getReadPointer (0) + 512);
    };

    PlaybackHarness fresh;
    const auto sound = play (fresh);
    EXPECT_TRUE (fresh.processor.playbackStatus().following);
    EXPECT_EQ (fresh.processor.playbackStatus().tempo, hostTempo);
    EXPECT_FALSE (isSilent (fresh.buffer));

    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.id);
        PlaybackHarness same, other;
        same.setParameter (s.id, s.value);
        other.setParameter (s.id, s.other);
        // A processor set to the default by hand must sound like a fresh one, and one set to the
        // other value must not.
        EXPECT_EQ (play (same), sound);
        EXPECT_NE (play (other), sound);
    }
}

TEST (PlaybackOutput, MonitorOffSilencesTheAudioButNotTheMidiOrTheVoices)
{
    PlaybackHarness heard, muted;
    // The muted harness starts with monitor off and the heard one keeps the default, which is on.
    muted.setParameter (tavro::parameters::monitor.id, 0.0f);
    heard.host.report (0.0, 120.0, true);
    muted.host.report (0.0, 120.0, true);

    for (int block = 0; block < 12; ++block)
    {
        SCOPED_TRACE (block);
        if (block == 3)
            muted.setParameter (tavro::parameters::monitor.id, 1.0f); // sample 1536: inside step 0's note

        // The MIDI must be the same whether or not the audio can be heard.
        EXPECT_EQ (muted.run (512), heard.run (512));
        heard.advanceHost (512);
        muted.advanceHost (512);
        if (block < 3)
        {
            EXPECT_TRUE (isSilent (muted.buffer));
            EXPECT_FALSE (isSilent (heard.buffer));
            continue;
        }

        // At block 3 the heard output is not zero, so the comparison below does not just match two
        // silent blocks.
        EXPECT_NE (heard.buffer.getSample (0, 0), 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (muted.buffer.getSample (c, i), heard.buffer.getSample (c, i)) << "channel " << c << " sample " << i;
        // Unmuting inside the note must give, at once, exactly the samples of the harness that was
        // never muted.
        if (block == 3)
            break;
    }
}

// Silent spans are not copied into the output, which relies on the block's clear: samples the
// host leaves in the buffer must still come out as zeros, in every silent block of a run.
TEST (PlaybackOutput, SilentBlocksOverwriteWhatTheHostLeftInTheBuffer)
{
    struct Case { const char* name; bool hostPlays; float monitor; };
    const Case cases[] = { { "playing, monitor off", true, 0.0f }, { "stopped, monitor on", false, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackHarness h;
        h.setParameter (tavro::parameters::monitor.id, c.monitor);
        h.host.report (0.0, 120.0, c.hostPlays);
        size_t notesSent = 0;
        for (int block = 0; block < 16; ++block)
        {
            SCOPED_TRACE (block);
            // Refilled with 0.5 before each block, as samples left in the buffer by the host.
            h.buffer.setSize (2, 512, false, false, true);
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (h.buffer.getWritePointer (channel), 0.5f, 512);
            notesSent += h.run (512).size();
            EXPECT_TRUE (isSilent (h.buffer));
            h.advanceHost (512);
        }
        // Notes are sent only where the host plays, so in both cases the silence comes from
        // clearing the buffer rather than from having nothing to play.
        EXPECT_EQ (notesSent > 0, c.hostPlays);
    }
}

TEST (PlaybackOutput, LongBlockIsPlayedAsSpansOf512)
{
    PlaybackHarness whole, split;
    const double bpm = 131.0;
    const double beatsPerSample = bpm / (60.0 * 48000.0);
    // 1500 = 512 + 512 + 476.
    const int spans[] = { 512, 512, 476 };

    for (int block = 0; block < 12; ++block)
    {
        SCOPED_TRACE (block);
        // Every block starts 0.3 beats in, plus 1500 samples' worth of beats for each earlier
        // block.
        const double position = 0.3 + block * 1500 * beatsPerSample;
        whole.host.report (position, bpm, true);
        const auto wholeNotes = whole.run (1500);
        std::vector<float> wholeAudio (whole.buffer.getReadPointer (1), whole.buffer.getReadPointer (1) + 1500);

        std::vector<SentNote> splitNotes;
        std::vector<float> splitAudio;
        int offset = 0;
        for (const int n : spans)
        {
            // Each span is reported at its own start position, so the split run sees what the
            // whole block would have seen at that sample.
            split.host.report (position + offset * beatsPerSample, bpm, true);
            for (const auto& note : split.run (n))
                splitNotes.push_back ({ note.sample + offset, note.channel, note.note, note.velocity, note.isNote });
            splitAudio.insert (splitAudio.end(), split.buffer.getReadPointer (1), split.buffer.getReadPointer (1) + n);
            offset += n;
        }

        EXPECT_EQ (wholeNotes, splitNotes);
        EXPECT_EQ (wholeAudio, splitAudio);
    }
}

TEST (PlaybackOutput, IncomingMidiNeverReachesTheOutput)
{
    PlaybackHarness quiet, fed;
    for (auto* h : { &quiet, &fed })
        h->host.report (0.0, 120.0, true);

    for (int block = 0; block < 20; ++block)
    {
        // A note-on and a controller arrive in every block, and the processor must ignore both.
        fed.midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 7);
        fed.midi.addEvent (juce::MidiMessage::controllerEvent (2, 7, 90), 9);
        EXPECT_EQ (fed.run (512), quiet.run (512));
        fed.advanceHost (512);
        quiet.advanceHost (512);
    }

    // After the host stops, a note-on fed in must still produce nothing.
    fed.host.report (0.0, 120.0, false);
    fed.run (512);
    fed.midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 7);
    EXPECT_TRUE (fed.run (512).empty());
}

TEST (PlaybackOutput, NotesGoOutOnChannelOneWithTheTwoVelocitiesAndTheChordPitches)
{
    PlaybackHarness h;
    const auto chordNotes = chordNotesOf (h.processor.melody());

    // 1000 blocks of 480 samples at 145 BPM.
    h.host.report (0.0, 145.0, true);
    auto notes = h.runBlocks (1000, 480);
    // Stopping the host must end every held note in that one block.
    h.host.report (0.0, 145.0, false);
    for (const auto& n : h.run (480))
        notes.push_back (n);

    std::set<int> velocities, pitches;
    // Counts note-ons minus note-offs for each pitch; all zero means every note was ended.
    std::array<int, 128> balance {};
    for (const auto& n : notes)
    {
        ASSERT_TRUE (n.isNote) << n;
        EXPECT_EQ (n.channel, vn::midiChannel) << n;
        velocities.insert (n.velocity);
        pitches.insert (n.note);
        balance[(size_t) n.note] += n.velocity > 0 ? 1 : -1;
    }
    EXPECT_EQ (velocities, (std::set<int> { 0, vn::plainVelocity, vn::accentVelocity }));
    EXPECT_EQ (pitches, chordNotes);
    EXPECT_EQ (balance, (std::array<int, 128> {})) << "every note-on has its note-off, the last ones at the stop";
}

TEST (PlaybackPhrase, ChangedPhraseEndsTheOldNotesAndChasesTheNew)
{
    struct Case { const char* name; std::vector<const char*> changes; std::vector<SentNote> expected; };
    // A change between blocks ends the old note 48 and starts the new phrase's note 52 at sample
    // 0; after several changes only the last one sounds.
    const Case cases[] = {
        { "one change", { "2" }, { { 0, vn::midiChannel, 48, 0, true }, { 0, vn::midiChannel, 52, vn::plainVelocity, true } } },
        { "two changes between blocks: only the second plays", { "4", "2" }, { { 0, vn::midiChannel, 48, 0, true }, { 0, vn::midiChannel, 52, vn::plainVelocity, true } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackHarness h;
        h.usePhrase (phraseOf (16, "0"));
        h.host.report (0.0, 120.0, true);
        h.runBlocks (1, 512);
        for (const auto* steps : c.changes)
            h.usePhrase (phraseOf (16, steps));
        EXPECT_EQ (h.runBlocks (1, 512), c.expected);
    }
}

/*
 * Checks the events the sequencer emits for a span: their samples under swing and gate, their
 * independence from how a run is split into spans, slides, the order of events sharing one sample,
 * chasing a note when playback starts inside it, jump detection, stopping and restarting,
 * unplayable input, pre-roll before beat zero and the cap on events per span. Most tests go
 * through playSpans, which turns span-relative samples into samples counted from the start of the
 * run. The rest call process directly and read events, eventCount and the sounding, restart,
 * wasPlaying and expectedPosition members.
 */
#include "SequencerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// C major degrees 0..15 from C3: every step of a 16-step phrase has its own note.
constexpr const char* risingSteps = "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";

// Only the scale, key and octave set by phraseOf matter here, not the steps; for example degree 2
// gives 48 + 4 = 52.
int majorNote (int degree)
{
    return phraseOf (16, "").note (degree);
}

// Keeps the events in their original order, so a note-on is always followed by its own note-off.
std::vector<Played> eventsOfNote (const std::vector<Played>& events, int note)
{
    std::vector<Played> found;
    std::copy_if (events.begin(), events.end(), std::back_inserter (found), [note] (const Played& e) { return e.note == note; });
    return found;
}

} // namespace

// A step lasts 6000 samples and sounds for gate percent of that, so gate 65 gives 3900. Swing
// delays each odd step by swing percent of a step: swing 20 moves it to 6000 + 1200 = 7200, and it
// then ends at 7200 + 3900 = 11100. With swing 60 and gate 95 it would end at 9600 + 5700 = 15300,
// so it is cut at the next step, 12000.
TEST (SequencerTiming, StepsLandOnTheirSamplesWithSwingAndGate)
{
    // At 120 BPM and 48000 Hz a sixteenth lasts 6000 samples; times relative to an even step.
    struct Case { int swing, gate; int64_t evenOff, oddOn, oddOff; };
    const Case cases[] = {
        { 0, 65, 3900, 6000, 9900 },
        { 20, 65, 3900, 7200, 11100 },
        { 0, 95, 5700, 6000, 11700 },
        { 60, 95, 5700, 9600, 12000 }, // the swung note is cut at the next step
        { 0, 10, 600, 6000, 6600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "swing " << c.swing << " gate " << c.gate);
        const auto phrase = phraseOf (16, risingSteps, c.gate, c.swing);
        tavro::Sequencer sequencer;
        // One repetition of 16 steps is 96000 samples. The 16 pairs of 12000 samples span both
        // repetitions, and the degree index wraps modulo 16 so that the second repetition replays
        // the first.
        const int64_t twoRepetitions = 2 * 96000;
        const auto played = playSpans (sequencer, phrase, 0.0, twoRepetitions);

        std::vector<Played> expected;
        for (int64_t pair = 0; pair < 16; ++pair)
        {
            const int64_t at = pair * 12000;
            const int even = majorNote ((int) (2 * pair % 16));
            const int odd = majorNote ((int) ((2 * pair + 1) % 16));
            for (const auto& e : { Played { at, even, vn::plainVelocity }, Played { at + c.evenOff, even, 0 },
                                   Played { at + c.oddOn, odd, vn::plainVelocity }, Played { at + c.oddOff, odd, 0 } })
                if (e.sample < twoRepetitions)
                    expected.push_back (e);
        }
        // At a shared sample, note-offs (velocity 0) must come before note-ons, for example where
        // a cut odd note ends at 12000 just as the next even note starts; the stable sort keeps
        // the build order for everything else.
        std::stable_sort (expected.begin(), expected.end(), [] (const Played& a, const Played& b)
        {
            return a.sample != b.sample ? a.sample < b.sample : a.velocity < b.velocity;
        });

        EXPECT_EQ (played, expected);
    }
}

TEST (SequencerTiming, SpanLengthDoesNotChangeTheEvents)
{
    // Starting at beat 0.5, in the middle of a step, with swing and slides, the same events must
    // come out whether the run is split into spans of 512, 1 or 333 samples.
    const auto phrase = phraseOf (32, "0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a 0 2s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0 2as", 80, 30);
    tavro::Sequencer whole, tiny, odd;
    const auto reference = playSpans (whole, phrase, 0.5, 200000, beatsPerSampleAt120, 512);
    EXPECT_EQ (playSpans (tiny, phrase, 0.5, 200000, beatsPerSampleAt120, 1), reference);
    EXPECT_EQ (playSpans (odd, phrase, 0.5, 200000, beatsPerSampleAt120, 333), reference);
}

// A plain note ends at 24000 + 3900 = 27900. A slide into a different pitch lasts until 30000 +
// 300 = 30300. A slide into a rest keeps the plain gate, and a slide into the same pitch ends
// exactly at 30000 so that the next step can strike it again.
TEST (SequencerSlides, SlideEndsAfterTheNextNoteOnlyIntoAnotherPitch)
{
    // Step 4 starts at sample 24000, step 5 at 30000; the slide overlap, 0.0125 quarter notes, is 300 samples.
    struct Case { const char* name; const char* steps; vn::HarmonyMode harmony; int degree; int64_t off; };
    const Case cases[] = {
        { "plain note", "0 0 0 0 2 4", vn::monoAcid, 2, 27900 },
        { "slide into another pitch", "0 0 0 0 2s 4", vn::monoAcid, 2, 30300 },
        { "slide into a rest", "0 0 0 0 2s 4r", vn::monoAcid, 2, 27900 },
        { "slide into the same pitch", "0 0 0 0 2s 2", vn::monoAcid, 2, 30000 },
        { "octaves: the lower voice slides", "0 0 0 0 0s 7", vn::octaves, 0, 30300 },
        { "octaves: the upper voice meets the next root", "0 0 0 0 0s 7", vn::octaves, 7, 30000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto phrase = phraseOf (16, c.steps);
        phrase.harmony = c.harmony;
        tavro::Sequencer sequencer;
        const int note = majorNote (c.degree);
        const auto events = eventsOfNote (playSpans (sequencer, phrase, 0.0, 36000), note);

        // Finding the expected note-off and checking the event just before it ties that note-off
        // to step 4's note-on rather than to some other step.
        const auto off = std::find (events.begin(), events.end(), Played { c.off, note, 0 });
        ASSERT_NE (off, events.end()) << ::testing::PrintToString (events);
        const auto previous = off - 1;
        EXPECT_TRUE (previous->velocity > 0 && previous->sample == 24000) << "the note-off belongs to step 4";
        // When the note-off falls at 30000, the note-off-first rule puts the new attack at 30000
        // directly after it.
        if (c.off == 30000)
        {
            ASSERT_NE (off + 1, events.end());
            EXPECT_EQ (*(off + 1), (Played { 30000, note, vn::plainVelocity })) << "a new attack follows its note-off";
        }
    }
}

// Step 15 starts at 15 × 6000 = 90000 and ends at the plain gate, 93900; the slide would lead
// across the repetition boundary into step 0, but it is ignored there.
TEST (SequencerSlides, SlideOnTheLastStepHasNoEffect)
{
    tavro::Sequencer sequencer;
    const auto phrase = phraseOf (16, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2s");
    const auto events = eventsOfNote (playSpans (sequencer, phrase, 0.0, 100000), majorNote (2));
    EXPECT_EQ (events, (std::vector<Played> { { 90000, 52, vn::plainVelocity }, { 93900, 52, 0 } }));
}

// Beat 0.25 is step 1. Step 0 slides into a different pitch, so it would sound until 300 samples
// into step 1, and it is chased at sample 0 after the plain note-on at that sample because
// accented notes come last.
TEST (SequencerOrder, NoteOffsFirstThenPlainThenAccentedAtOneSample)
{
    // Starting at step 1 while step 0's accented slide still sounds: it is restarted at
    // sample 0 beside step 1's plain note.
    tavro::Sequencer sequencer;
    const auto phrase = phraseOf (16, "0as 2");
    sequencer.process (phrase, 0.25, beatsPerSampleAt120, 512, true);
    ASSERT_EQ (sequencer.eventCount, 3);
    EXPECT_EQ (sequencer.events[0].velocity, vn::plainVelocity);
    EXPECT_EQ (sequencer.events[0].note, 52);
    EXPECT_EQ (sequencer.events[1].velocity, vn::accentVelocity);
    EXPECT_EQ (sequencer.events[1].note, 48);
    EXPECT_EQ (sequencer.events[2].sample, 300);
    EXPECT_EQ (sequencer.events[2].velocity, 0);
    EXPECT_EQ (sequencer.events[2].note, 48);
}

// A chased note keeps only what was left of its gate: starting at 1000 ends it at 5700 − 1000 =
// 4700, and starting at 5699 leaves one sample. Starting exactly at 5700 chases nothing, and a
// rest is never chased.
TEST (SequencerChasing, StartingInsideANoteRestartsItAtTheFirstSample)
{
    // Gate 95: step 0 sounds from 0 to 5700, step 1 from 6000 to 11700, step 2 starts at 12000.
    struct Case { const char* steps; int64_t start; std::vector<Played> expected; };
    const Case cases[] = {
        { "0 2 4", 0, { { 0, 48, vn::plainVelocity }, { 5700, 48, 0 }, { 6000, 52, vn::plainVelocity } } },
        { "0 2 4", 1000, { { 0, 48, vn::plainVelocity }, { 4700, 48, 0 }, { 5000, 52, vn::plainVelocity } } },
        { "0 2 4", 5699, { { 0, 48, vn::plainVelocity }, { 1, 48, 0 }, { 301, 52, vn::plainVelocity }, { 6001, 52, 0 }, { 6301, 55, vn::plainVelocity } } },
        { "0 2 4", 5700, { { 300, 52, vn::plainVelocity }, { 6000, 52, 0 }, { 6300, 55, vn::plainVelocity } } },
        { "0 2r 4", 6500, { { 5500, 55, vn::plainVelocity } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.steps << " from sample " << c.start);
        tavro::Sequencer sequencer;
        EXPECT_EQ (playSpans (sequencer, phraseOf (16, c.steps, 95), (double) c.start * beatsPerSampleAt120, 6400), c.expected);
    }
}

// The first span leaves the expected position at 512. A shift of up to 2 samples either way counts
// as continuous and sends nothing, because 48 is still inside its gate, which ends at 3900. A
// shift of 3 or more is a jump, which ends the note and chases it again, both at sample 0.
TEST (SequencerJumps, ThreeSamplesOfTimeCountAsAJumpTwoDoNot)
{
    struct Case { int64_t shift; bool jump; };
    const Case cases[] = { { 0, false }, { 2, false }, { -2, false }, { 3, true }, { -3, true }, { 2400, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "shifted by " << c.shift << " samples");
        const auto phrase = phraseOf (16, "0");
        tavro::Sequencer sequencer;
        sequencer.process (phrase, 0.0, beatsPerSampleAt120, 512, true);
        ASSERT_TRUE (sequencer.sounding[48]);

        const auto next = playSpans (sequencer, phrase, (double) (512 + c.shift) * beatsPerSampleAt120, 512);
        const auto expected = c.jump ? std::vector<Played> { { 0, 48, 0 }, { 0, 48, vn::plainVelocity } } : std::vector<Played> {};
        EXPECT_EQ (next, expected);
    }
}

// A first span starting at -510 covers up to sample 2, so it already sent the note-on at 0. One
// starting at -513 ends at -1, so the note-on is still due. In the same way, 3387 + 512 = 3899
// misses the note-off at 3900, while 3390 + 512 = 3902 already sent it.
TEST (SequencerJumps, SeamlessSpanSendsWhatThePreviousSpanLeftExactlyOnce)
{
    // Step 0's note (C3) sounds from sample 0 to 3900 at 120 BPM and 48000 Hz. The second span
    // starts up to two samples away from where the first ended, within the jump tolerance.
    struct Case { const char* name; int64_t firstStart, secondStart; std::vector<Played> second; };
    const Case cases[] = {
        { "overlap: the note-on was sent", -510, 0, {} },
        { "gap: the note-on is due at once", -513, 1, { { 0, 48, 88 } } },
        { "gap: the note-off is due at once", 3387, 3901, { { 0, 48, 0 } } },
        { "overlap: the note-off was sent", 3390, 3900, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto phrase = phraseOf (16, "0");
        tavro::Sequencer sequencer;
        sequencer.process (phrase, (double) c.firstStart * beatsPerSampleAt120, beatsPerSampleAt120, 512, true);
        EXPECT_EQ (playSpans (sequencer, phrase, (double) c.secondStart * beatsPerSampleAt120, 512), c.second);
    }
}

// When playing is false, only the notes still sounding get note-offs, all at sample 0. A second
// stopped span sends nothing, and every sounding flag ends cleared. Starting at 4000 leaves
// nothing sounding, since step 0 ended at 3900 and step 1 starts at 6000.
TEST (SequencerStops, StoppingEndsExactlyTheSoundingNotes)
{
    struct Case { vn::HarmonyMode harmony; int64_t start; std::vector<Played> expected; };
    const Case cases[] = {
        { vn::monoAcid, 0, { { 0, 48, 0 } } },
        { vn::diatonicTriads, 0, { { 0, 48, 0 }, { 0, 52, 0 }, { 0, 55, 0 } } },
        { vn::diatonicTriads, 4000, {} }, // step 0 ended at 3900
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "harmony " << c.harmony << " from " << c.start);
        auto phrase = phraseOf (16, "0");
        phrase.harmony = c.harmony;
        tavro::Sequencer sequencer;
        const double start = (double) c.start * beatsPerSampleAt120;
        playSpans (sequencer, phrase, start, 512);

        const double next = start + 512 * beatsPerSampleAt120;
        EXPECT_EQ (playSpans (sequencer, phrase, next, 512, beatsPerSampleAt120, 512, false), c.expected);
        EXPECT_EQ (playSpans (sequencer, phrase, next, 512, beatsPerSampleAt120, 512, false), std::vector<Played> {});
        EXPECT_EQ (std::count (sequencer.sounding.begin(), sequencer.sounding.end(), true), 0);
    }
}

// Even though the position runs on without a gap, the restart flag ends the old phrase's note and
// chases the new phrase's note at sample 0.
TEST (SequencerStops, RestartEndsTheOldPhraseAndChasesTheNewOne)
{
    tavro::Sequencer sequencer;
    playSpans (sequencer, phraseOf (16, "0"), 0.0, 512);
    sequencer.restart = true;
    EXPECT_EQ (playSpans (sequencer, phraseOf (16, "2"), 512 * beatsPerSampleAt120, 512),
               (std::vector<Played> { { 0, 48, 0 }, { 0, 52, vn::plainVelocity } }));
}

// With an invalid phrase or a tempo of zero or below, only the sounding note is ended. The restart
// flag is still consumed, wasPlaying stays true, and the expected position still moves on by 512
// samples' worth of beats, which for a negative tempo means moving backwards.
TEST (SequencerStops, NothingPlaysWithoutAPlayablePhraseOrTempo)
{
    auto invalid = phraseOf (16, "0");
    invalid.steps[40].degree = 99;
    struct Case { const char* name; vn::Melody phrase; double beatsPerSample; };
    const Case cases[] = {
        { "invalid phrase", invalid, beatsPerSampleAt120 },
        { "zero tempo", phraseOf (16, "0"), 0.0 },
        { "negative tempo", phraseOf (16, "0"), -beatsPerSampleAt120 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tavro::Sequencer sequencer;
        playSpans (sequencer, phraseOf (16, "0"), 0.0, 512);
        sequencer.restart = true;
        sequencer.process (c.phrase, 1.0, c.beatsPerSample, 512, true);

        ASSERT_EQ (sequencer.eventCount, 1) << "only the forced note-off";
        EXPECT_EQ (sequencer.events[0].velocity, 0);
        EXPECT_FALSE (sequencer.restart);
        EXPECT_TRUE (sequencer.wasPlaying);
        EXPECT_DOUBLE_EQ (sequencer.expectedPosition, 1.0 + 512 * c.beatsPerSample);
    }
}

// 16 steps are 4 beats, so a negative start plays the same events as that start plus a multiple of
// 4: -5.5 + 8 = 2.5 and -0.01 + 4 = 3.99.
TEST (SequencerPreRoll, NegativePositionsPlayTheRepetitionBeforeZero)
{
    struct Case { double start, sameAs; };
    const Case cases[] = { { -4.0, 0.0 }, { -1.0, 3.0 }, { -5.5, 2.5 }, { -0.01, 3.99 } };

    const auto phrase = phraseOf (16, "0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a", 80, 20);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "from " << c.start);
        tavro::Sequencer early, late;
        const auto before = playSpans (early, phrase, c.start, 48000);
        EXPECT_FALSE (before.empty());
        EXPECT_EQ (before, playSpans (late, phrase, c.sameAs, 48000));
    }
}

// At 0.25 beats per sample every sample is a new step, and four voices each send a note-on and a
// note-off, far more than the cap. Filling sounding makes all 128 notes need a forced note-off at
// sample 0; these must all be kept ahead of the step events, and the cap then drops the events at
// the end of the span.
TEST (SequencerLimits, EventsBeyond1024AreDroppedAfterTheForcedNoteOffs)
{
    // Four voices on every step of a 64-step phrase at one step per sample: thousands of events.
    auto phrase = phraseOf (64, "");
    phrase.harmony = vn::diatonicSevenths;
    phrase.steps[0].degree = 4;
    tavro::Sequencer sequencer;
    sequencer.sounding.fill (true);

    sequencer.process (phrase, 0.0, 0.25, 512, true);

    EXPECT_LE (sequencer.eventCount, tavro::Sequencer::maxEvents);
    EXPECT_GT (sequencer.eventCount, 900);
    int forcedOffs = 0;
    int32_t lastSample = 0;
    for (int i = 0; i < sequencer.eventCount; ++i)
    {
        const auto& e = sequencer.events[(size_t) i];
        forcedOffs += e.sample == 0 && e.velocity == 0 ? 1 : 0;
        lastSample = e.sample;
    }
    EXPECT_EQ (forcedOffs, 128);
    EXPECT_LT (lastSample, 400) << "the surplus at the end of the span was dropped";
}

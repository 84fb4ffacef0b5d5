#include "PreviewVoices.h"
#include "SequencerFixtures.h"
#include "StraightforwardVoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int pureSine = 2;

struct VoiceBank
{
    tavro::PreviewVoices voices;

    float renderOne (int tone = pureSine, double outputLevel = 0.18, double rate = sampleRate)
    {
        float out = 0.0f;
        voices.render (&out, 1, rate, tone, outputLevel);
        return out;
    }

    float renderMany (int count, int tone = pureSine, double outputLevel = 0.18)
    {
        float last = 0.0f;
        for (int i = 0; i < count; ++i)
            last = renderOne (tone, outputLevel);
        return last;
    }

    float peakOver (int count, double outputLevel = 0.18)
    {
        float peak = 0.0f;
        for (int i = 0; i < count; ++i)
            peak = std::max (peak, std::abs (renderOne (pureSine, outputLevel)));
        return peak;
    }
};

struct Comparison
{
    double largestDifference = 0.0;
    int audibleSamples = 0;
};

// Feeds the sequencer's events for `numSamples` samples to both banks, the optimised one in
// runs between events as the block loop does, and compares every output sample.
Comparison compareWithStraightforward (const vn::Melody& phrase, double rate, int tone, int64_t numSamples)
{
    VoiceBank bank;
    StraightforwardVoices reference;

    tavro::Sequencer sequencer;
    const double beatsPerSample = phrase.tempo / (60.0 * rate);
    std::array<float, 512> fast {}, plain {};
    Comparison result;

    for (int64_t offset = 0; offset < numSamples; offset += 512)
    {
        sequencer.process (phrase, (double) offset * beatsPerSample, beatsPerSample, 512, true);
        int rendered = 0;
        const auto renderUpTo = [&] (int end)
        {
            if (! bank.voices.render (fast.data() + rendered, end - rendered, rate, tone, 0.5))
                std::fill (fast.data() + rendered, fast.data() + end, 0.0f);
            for (; rendered < end; ++rendered)
                plain[(size_t) rendered] = reference.render (rate, tone, 0.5);
        };

        for (int i = 0; i < sequencer.eventCount; ++i)
        {
            const auto& e = sequencer.events[(size_t) i];
            renderUpTo (e.sample);
            bank.voices.apply (e.note, e.velocity);
            reference.apply (e.note, e.velocity);
        }
        renderUpTo (512);

        for (size_t i = 0; i < fast.size(); ++i)
        {
            result.largestDifference = std::max (result.largestDifference, (double) std::abs (fast[i] - plain[i]));
            result.audibleSamples += plain[i] != 0.0f ? 1 : 0;
        }
    }
    return result;
}

} // namespace

TEST (PreviewVoices, StayWithinAMillionthOfTheStraightforwardComputation)
{
    struct Case { int tone; double rate; int tempo; };
    const Case cases[] = {
        { 0, 48000.0, 240 }, { 1, 48000.0, 240 }, { 2, 48000.0, 240 },
        { 0, 44100.0, 173 }, { 1, 96000.0, 97 }, { 0, 8000.0, 240 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "tone " << c.tone << " at " << c.rate << " Hz, " << c.tempo << " BPM");
        auto phrase = busiestPhrase();
        phrase.tempo = c.tempo;
        const auto comparison = compareWithStraightforward (phrase, c.rate, c.tone, (int64_t) (3 * c.rate));
        EXPECT_LE (comparison.largestDifference, 1e-6);
        EXPECT_GT (comparison.audibleSamples, (int) (2 * c.rate));
    }
}

TEST (PreviewVoices, LongHighNoteStaysWithinAMillionth)
{
    VoiceBank bank;
    StraightforwardVoices reference;
    bank.voices.apply (120, 127);
    reference.apply (120, 127);

    double largest = 0.0;
    for (int i = 0; i < 400000; ++i)
        largest = std::max (largest, (double) std::abs (bank.renderOne (0, 0.5) - reference.render (sampleRate, 0, 0.5)));
    EXPECT_LE (largest, 1e-6);
}

TEST (PreviewVoices, FullyRisenSineNotePeaksAtItsSoftClippedVelocity)
{
    // tanh (0.25 × velocity / 127) × 0.18
    struct Case { int velocity; double peak; };
    const Case cases[] = { { vn::plainVelocity, 0.030874 }, { vn::accentVelocity, 0.041077 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.velocity);
        VoiceBank bank;
        bank.voices.apply (69, c.velocity);
        bank.renderMany (8000);
        EXPECT_NEAR (bank.peakOver (4800), c.peak, 2e-5);
    }
}

TEST (PreviewVoices, AccentIsLouderByTheVelocityRatioBeforeTheSoftClip)
{
    VoiceBank plain, accented;
    plain.voices.apply (60, vn::plainVelocity);
    accented.voices.apply (60, vn::accentVelocity);
    for (int i = 0; i < 600; ++i)
    {
        const double a = std::atanh (plain.renderOne (pureSine, 0.5) / 0.5);
        const double b = std::atanh (accented.renderOne (pureSine, 0.5) / 0.5);
        if (std::abs (a) > 1e-4)
        {
            EXPECT_NEAR (b / a, (double) vn::accentVelocity / vn::plainVelocity, 1e-4) << "sample " << i;
        }
    }
}

TEST (PreviewVoices, EnvelopeRisesAndFadesAtItsFixedRates)
{
    VoiceBank bank;
    bank.voices.apply (60, 100);
    const auto level = [&bank] { return bank.voices.levelOf (60); };

    bank.renderMany (230);
    EXPECT_LT (level(), 0.5);
    bank.renderMany (1);
    EXPECT_GE (level(), 0.5) << "half way after 231 samples";
    bank.renderMany (997 - 231);
    EXPECT_LT (level(), 0.95);
    bank.renderMany (1);
    EXPECT_GE (level(), 0.95) << "0.95 after 998 samples";
    bank.renderMany (20000);
    const double risen = level();
    EXPECT_GT (risen, 1.0 - 1e-12);
    bank.renderMany (5000);
    EXPECT_GE (level(), risen) << "no decay while held";
    EXPECT_LE (level(), 1.0);

    bank.voices.apply (60, 0);
    EXPECT_NE (bank.renderMany (7660), 0.0f);
    EXPECT_EQ (bank.renderMany (20), 0.0f) << "silent about 7700 samples after the note-off";
    EXPECT_EQ (bank.peakOver (1000), 0.0f);
}

TEST (PreviewVoices, RepeatedNoteRestartsFromSilence)
{
    VoiceBank bank;
    bank.voices.apply (64, vn::accentVelocity);
    bank.renderMany (5000);
    bank.voices.apply (64, 0);
    bank.voices.apply (64, vn::plainVelocity);
    const float first = bank.renderOne();
    EXPECT_DOUBLE_EQ (bank.voices.levelOf (64), 0.003);
    EXPECT_LT (std::abs (first), 0.0001f);
}

TEST (PreviewVoices, OutputNeverExceedsTheLevel)
{
    VoiceBank bank;
    for (int note = 40; note < 100; note += 3)
        bank.voices.apply (note, 127);

    float peak = 0.0f;
    for (int i = 0; i < 20000; ++i)
        peak = std::max (peak, std::abs (bank.renderOne (1, 0.5)));
    EXPECT_LE (peak, 0.5f);
    EXPECT_GT (peak, 0.45f) << "the sum is driven deep into the soft clip";
}

namespace
{

// A run of `samples` samples, then a note event (none when `note` is -1).
struct ScriptStep
{
    int samples;
    int note;
    int velocity;
};

// Plays `script` into the bank in render calls of at most `span` samples, as the block loop
// splits its blocks at events and span ends, each call at `outputLevel`.
void playScript (VoiceBank& bank, const std::vector<ScriptStep>& script, int span, double outputLevel, float* loudest)
{
    std::vector<float> out ((size_t) span);
    for (const auto& step : script)
    {
        for (int done = 0; done < step.samples; done += span)
        {
            const int n = std::min (span, step.samples - done);
            bank.voices.render (out.data(), n, sampleRate, 1, outputLevel);
            for (int i = 0; i < n; ++i)
                *loudest = std::max (*loudest, std::abs (out[(size_t) i]));
        }
        if (step.note >= 0)
            bank.voices.apply (step.note, step.velocity);
    }
}

double phaseDistance (double a, double b)
{
    const double d = std::abs (a - b);
    return std::min (d, 1.0 - d);
}

} // namespace

// With the output level at 0 the bank moves its voices on in closed form instead of sample by
// sample. The voices must come back exactly where rendering would have left them: compared with
// a bank that renders the same calls at a level above 0 (whose voices move just as the sample-by-
// sample loop moved them at level 0), every envelope level and phase agrees within 1e-9 (a
// billionth of full scale, about -180 dB) and the sound afterwards within 1e-7, a few float
// rounding steps. A release that fades out during the silence freezes its voice's level where
// it left the audible list, so a voice left in the list or dropped at another call shows too.
TEST (PreviewVoices, SilentVoicesComeBackWhereRenderingWouldHaveLeftThem)
{
    struct Case
    {
        const char* name;
        int span;
        std::vector<ScriptStep> script;
    };
    const Case cases[] = {
        { "attack and release one sample at a time", 1, { { 0, 60, 127 }, { 700, 60, 0 }, { 900, -1, 0 } } },
        { "uneven spans across overlapping notes", 333,
          { { 17, 60, 100 }, { 1000, 64, vn::accentVelocity }, { 2500, 60, 0 }, { 101, 67, vn::plainVelocity },
            { 4000, 64, 0 }, { 1, 67, 0 }, { 2222, -1, 0 } } },
        { "releases fade out during the silence, one then several", 512,
          { { 0, 62, 90 }, { 3000, 62, 0 }, { 20000, 57, 80 }, { 5, 45, 80 }, { 6, 81, 80 }, { 1500, 45, 0 },
            { 700, 81, 0 }, { 9000, 69, 100 }, { 300, -1, 0 } } },
        { "one stretch longer than the rotator's resynchronisation", 100000,
          { { 0, 48, 127 }, { 70001, 48, 0 }, { 3000, -1, 0 } } },
        { "a note struck again during its release", 64,
          { { 0, 72, 127 }, { 2000, 72, 0 }, { 500, 72, 100 }, { 1000, 72, 0 }, { 30, 72, 110 }, { 999, -1, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceBank silent, rendered;
        float silentPeak = 0.0f, renderedPeak = 0.0f;
        playScript (silent, c.script, c.span, 0.0, &silentPeak);
        playScript (rendered, c.script, c.span, 0.5, &renderedPeak);
        EXPECT_EQ (silentPeak, 0.0f);
        EXPECT_GT (renderedPeak, 0.01f);

        for (int n = 0; n < 128; ++n)
        {
            EXPECT_NEAR (silent.voices.levelOf (n), rendered.voices.levelOf (n), 1e-9) << "note " << n;
            EXPECT_LE (phaseDistance (silent.voices.phaseOf (n), rendered.voices.phaseOf (n)), 1e-9) << "note " << n;
        }

        double largest = 0.0;
        for (int i = 0; i < 4800; ++i)
            largest = std::max (largest, (double) std::abs (silent.renderOne (1, 0.5) - rendered.renderOne (1, 0.5)));
        EXPECT_LE (largest, 1e-7);
    }
}

// The soft clip's fast path must give every float exactly as the plain computation through the
// library's exponential does, at every scale the voices' sum takes: from the deep tails of a
// release (where the estimate alone cannot decide the float) to sums far into the clip, both
// signs, exact zeros, and runs of odd length.
TEST (PreviewVoices, SoftClipGivesThePlainComputationsFloatsToTheLastBit)
{
    const auto plain = [] (double x, double outputLevel)
    {
        const double e = std::exp (-2.0 * std::abs (x));
        return (float) (std::copysign ((1.0 - e) / (1.0 + e), x) * outputLevel);
    };

    std::mt19937_64 random (20);
    std::uniform_real_distribution<double> exponent (-14.0, 2.0);
    std::vector<double> x;
    for (int i = 0; i < 400000; ++i)
        x.push_back ((i % 2 == 0 ? 1.0 : -1.0) * std::pow (10.0, exponent (random)));
    for (const double edge : { 0.0, -0.0, 1e-300, 39.9, 40.0, 41.0, 400.0, -1e6 })
        x.push_back (edge);

    for (const double outputLevel : { 0.18, 0.5, 0.0137, 1e-6 })
    {
        for (const int count : { (int) x.size(), 7 })
        {
            SCOPED_TRACE (::testing::Message() << "level " << outputLevel << ", " << count << " samples");
            std::vector<float> fast ((size_t) count);
            tavro::softClipInto (x.data(), fast.data(), count, outputLevel);

            int differing = 0;
            for (size_t i = 0; i < (size_t) count; ++i)
            {
                const float expected = plain (x[i], outputLevel);
                differing += std::memcmp (&fast[i], &expected, sizeof (float)) != 0 ? 1 : 0;
            }
            EXPECT_EQ (differing, 0);
        }
    }
}

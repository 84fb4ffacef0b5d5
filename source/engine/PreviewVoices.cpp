#include "PreviewVoices.h"

#include <algorithm>
#include <cmath>

namespace tavro
{

namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double attack = 0.003;  // per sample while the key is held
constexpr double release = 0.0015; // per sample after the note-off

// The share of an envelope's distance to its target left after one sample, as a logarithm, so
// that the share left after n samples, (1 - rate)^n, costs one exponential.
const double heldLogKeep = std::log1p (-attack);
const double releasedLogKeep = std::log1p (-release);

// Rotating sine and cosine drift by about one rounding step per sample; taking them afresh
// from the phase this often keeps the drift many orders of magnitude below hearing.
constexpr int32_t samplesBetweenSyncs = 1 << 16;

// tanh through one exponential, which costs less than half of std::tanh:
// tanh |x| = (1 - e^(-2|x|)) / (1 + e^(-2|x|)). Its error stays within a few rounding steps
// of 1.0, far below the resolution of a float sample.
double softClip (double x) noexcept
{
    const double e = std::exp (-2.0 * std::abs (x));
    return std::copysign ((1.0 - e) / (1.0 + e), x);
}

// How far the estimate of softClip (x) below may lie from softClip's own value: both
// exponentials lie within a few parts in 10^15 of e^(-2|x|) (the library's within about one
// rounding step), and the quotient moves at most twice as far as the exponential; thirty times
// that for safety.
constexpr double clipSlack = 1e-13;

constexpr double sixtyFourOverLn2 = 0x1.71547652b82fep+6;
constexpr double ln2By64High = 0x1.62e42fefa4000p-7;
constexpr double ln2By64Low = -0x1.8432a1b0e2634p-49;
constexpr double roundingShift = 0x1.8p52; // adding and subtracting it rounds to an integer
constexpr double widestEstimated = 40.0;   // beyond it tanh rounds to 1 either way

const std::array<double, 64> twoToSixtyFourths = []
{
    std::array<double, 64> powers {};
    for (size_t j = 0; j < powers.size(); ++j)
        powers[j] = std::exp2 ((double) j / 64.0);
    return powers;
}();

using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));
using Bits = uint64_t __attribute__ ((vector_size (2 * sizeof (uint64_t))));

// Two samples' softClip (x) estimated within clipSlack, without a library call: e^y for
// y = -2|x| is 2^(k / 64) e^r with y = k ln2 / 64 + r, |r| at most ln2 / 128, and e^r from its
// series to the fifth power (what the sixth leaves out stays below 1e-16); k ln2 / 64 is
// subtracted in two parts, the first exact for every k this range reaches. The integer k sits
// in the low bits of y × 64 / ln2 + roundingShift, which gives the table index and the power of
// two without a conversion.
Pair estimateClip (Pair x) noexcept
{
    const Pair widest { widestEstimated, widestEstimated };
    const Pair magnitude = (Pair) ((Bits) x & ~(Bits) Pair { -0.0, -0.0 });
    const Pair y = -2.0 * (magnitude < widest ? magnitude : widest);

    const Pair shifted = y * sixtyFourOverLn2 + roundingShift;
    const Pair kd = shifted - roundingShift;
    const Pair r = (y - kd * ln2By64High) - kd * ln2By64Low;
    const Pair r2 = r * r;
    const Pair series = (1.0 + r) + r2 * ((0.5 + r * (1.0 / 6.0)) + r2 * (1.0 / 24.0 + r * (1.0 / 120.0)));

    const Bits kBits = (Bits) shifted;
    const Pair scale = (Pair) (((kBits >> 6) + 1023) << 52);
    const Pair fraction { twoToSixtyFourths[kBits[0] & 63], twoToSixtyFourths[kBits[1] & 63] };
    const Pair e = fraction * scale * series;
    return (1.0 - e) / (1.0 + e);
}

} // namespace

// The estimate decides whenever everything within clipSlack of it rounds to the same float, which
// leaves the library's exponential only a few samples deep in release tails (and exact zeros).
// The estimate costs a fraction of the library's exponential, two samples at a time, and the
// first pass has no branch, so that the samples' computations overlap.
void softClipInto (const double* x, float* output, int count, double outputLevel) noexcept
{
    using Floats = float __attribute__ ((vector_size (2 * sizeof (float))));
    using FloatBits = uint32_t __attribute__ ((vector_size (2 * sizeof (uint32_t))));
    constexpr uint32_t signBit = 0x80000000u;
    constexpr int run = 256;

    for (int done = 0; done < count; done += run)
    {
        std::array<int32_t, run> undecided;
        int undecidedCount = 0;
        const int end = std::min (count, done + run);
        int i = done;
        for (; i + 1 < end; i += 2)
        {
            const Pair values { x[i], x[i + 1] };
            const Pair estimate = estimateClip (values);
            const auto low = __builtin_convertvector ((estimate - clipSlack) * outputLevel, Floats);
            const auto high = __builtin_convertvector ((estimate + clipSlack) * outputLevel, Floats);
            const auto sign = (FloatBits) __builtin_convertvector (values, Floats) & signBit;
            const auto clipped = (Floats) (((FloatBits) low & ~signBit) | sign);
            output[i] = clipped[0];
            output[i + 1] = clipped[1];

            const auto differs = low != high;
            undecided[(size_t) undecidedCount] = i;
            undecidedCount += differs[0] != 0 ? 1 : 0;
            undecided[(size_t) undecidedCount] = i + 1;
            undecidedCount += differs[1] != 0 ? 1 : 0;
        }
        if (i < end)
            undecided[(size_t) undecidedCount++] = i;

        for (int k = 0; k < undecidedCount; ++k)
        {
            const auto sample = undecided[(size_t) k];
            output[sample] = (float) (softClip (x[sample]) * outputLevel);
        }
    }
}

Tone Tone::fromIndex (int index) noexcept
{
    switch (index)
    {
        case 1: return { 0.5, 0.12 };
        case 2: return { 0.0, 0.0 };
        default: return { 0.24, 0.12 };
    }
}

PreviewVoices::PreviewVoices() noexcept
{
    for (size_t n = 0; n < voices.hz.size(); ++n)
        voices.hz[n] = 440.0 * std::pow (2.0, ((double) n - 69.0) / 12.0);
}

void PreviewVoices::silenceAll() noexcept
{
    voices.phase.fill (0.0);
    voices.level.fill (0.0);
    voices.gain.fill (0.0);
    voices.gate.fill (false);
    isAudible.fill (false);
    audibleCount = 0;
}

void PreviewVoices::apply (int note, int velocity) noexcept
{
    const auto n = (size_t) note;
    voices.gate[n] = velocity > 0;
    if (velocity == 0)
        return;

    voices.phase[n] = 0.0;
    voices.level[n] = 0.0;
    voices.gain[n] = velocity / 127.0;
    sinPhase[n] = 0.0;
    cosPhase[n] = 1.0;
    samplesSinceSync[n] = 0;
    needsStep[n] = true;

    if (! isAudible[n])
    {
        isAudible[n] = true;
        audible[(size_t) audibleCount++] = note;
    }
}

bool PreviewVoices::render (float* output, int numSamples, double sampleRate, int toneIndex, double outputLevel) noexcept
{
    if (numSamples <= 0)
        return false;

    if (audibleCount == 0 || outputLevel == 0.0)
    {
        advanceUnheard (numSamples, sampleRate);
        return false;
    }

    gather (sampleRate);
    renderLanes (output, numSamples, Tone::fromIndex (toneIndex), outputLevel);
    scatter (numSamples);
    return true;
}

// With nothing to hear, the voices run on as if they were rendered, so that sound coming back
// mid-note continues each one where it would be: the envelope moves in closed form, the phase
// by whole samples, and the rotator is taken afresh from the phase at the next heard run.
void PreviewVoices::advanceUnheard (int numSamples, double sampleRate) noexcept
{
    if (audibleCount == 0)
        return;

    // Runs mostly have the length of the host's block, so the shares are kept for the next one.
    if (numSamples != keptFor.numSamples)
        keptFor = { numSamples, std::exp (numSamples * heldLogKeep), std::exp (numSamples * releasedLogKeep) };

    // Backwards, as scatter goes, so that the voices left keep the order rendering gives them.
    for (int k = audibleCount - 1; k >= 0; --k)
    {
        const auto n = (size_t) audible[(size_t) k];
        if (needsStep[n])
            phaseStep[n] = phaseStepOf (n, sampleRate); // the rotation waits for a heard run

        const bool held = voices.gate[n];
        const double target = held ? 1.0 : 0.0;
        voices.level[n] = std::min (1.0, target + (voices.level[n] - target) * (held ? keptFor.held : keptFor.released));
        advancePhase (n, numSamples);
        samplesSinceSync[n] = samplesBetweenSyncs;
        dropIfSilent (k);
    }
}

void PreviewVoices::takeStep (size_t note, double sampleRate) noexcept
{
    if (! needsStep[note])
        return;

    phaseStep[note] = phaseStepOf (note, sampleRate);
    sinStep[note] = std::sin (twoPi * phaseStep[note]);
    cosStep[note] = std::cos (twoPi * phaseStep[note]);
    needsStep[note] = false;
}

double PreviewVoices::phaseStepOf (size_t note, double sampleRate) const noexcept
{
    return voices.hz[note] / sampleRate;
}

void PreviewVoices::startRotator (size_t note, double sampleRate) noexcept
{
    takeStep (note, sampleRate);

    if (samplesSinceSync[note] >= samplesBetweenSyncs)
    {
        sinPhase[note] = std::sin (twoPi * voices.phase[note]);
        cosPhase[note] = std::cos (twoPi * voices.phase[note]);
        samplesSinceSync[note] = 0;
    }
}

void PreviewVoices::gather (double sampleRate) noexcept
{
    for (int k = 0; k < audibleCount; ++k)
    {
        const auto n = (size_t) audible[(size_t) k];
        startRotator (n, sampleRate);

        const auto p = (size_t) k / 2;
        const int slot = k % 2;
        const bool held = voices.gate[n];
        lanes.level[p][slot] = voices.level[n];
        lanes.target[p][slot] = held ? 1.0 : 0.0;
        lanes.rate[p][slot] = held ? attack : release;
        lanes.gain[p][slot] = voices.gain[n];
        lanes.sinX[p][slot] = sinPhase[n];
        lanes.cosX[p][slot] = cosPhase[n];
        lanes.sinStep[p][slot] = sinStep[n];
        lanes.cosStep[p][slot] = cosStep[n];
    }

    lanes.pairs = (audibleCount + 1) / 2;
    if (audibleCount % 2 != 0)
    {
        // The spare slot of the last pair: a silent voice that stays silent.
        const auto p = (size_t) audibleCount / 2;
        lanes.level[p][1] = lanes.target[p][1] = lanes.rate[p][1] = lanes.gain[p][1] = 0.0;
        lanes.sinX[p][1] = lanes.sinStep[p][1] = 0.0;
        lanes.cosX[p][1] = lanes.cosStep[p][1] = 1.0;
    }
}

// Each chunk first adds the voices up, two pairs at a time with their state in registers, then
// soft-clips the sums: every voice adds its share to a sample in the same order as a loop over
// all voices within each sample would, so the sound is the same to the last bit, but no voice's
// state goes through memory at every sample and the soft clip's exponentials do not wait for
// the voices.
void PreviewVoices::renderLanes (float* output, int numSamples, const Tone& tone, double outputLevel) noexcept
{
    for (int done = 0; done < numSamples; done += chunkSamples)
    {
        const int count = std::min (chunkSamples, numSamples - done);
        std::fill_n (sums.begin(), count, Pair {});
        for (int p = 0; p < lanes.pairs; p += 2)
        {
            if (p + 1 < lanes.pairs)
                addPairs<2> ((size_t) p, count, tone);
            else
                addPairs<1> ((size_t) p, count, tone);
        }

        for (size_t i = 0; i < (size_t) count; ++i)
            clipInput[i] = 0.25 * (sums[i][0] + sums[i][1]);
        softClipInto (clipInput.data(), output + done, count, outputLevel);
    }
}

template <std::size_t pairsAtOnce>
void PreviewVoices::addPairs (size_t first, int count, const Tone& tone) noexcept
{
    const Pair one { 1.0, 1.0 };
    const Pair none {};
    const Pair audibleFrom { silence, silence };

    Pair level[pairsAtOnce], target[pairsAtOnce], rate[pairsAtOnce], gain[pairsAtOnce];
    Pair sinX[pairsAtOnce], cosX[pairsAtOnce], sinTurn[pairsAtOnce], cosTurn[pairsAtOnce];
    for (size_t q = 0; q < pairsAtOnce; ++q)
    {
        level[q] = lanes.level[first + q];
        target[q] = lanes.target[first + q];
        rate[q] = lanes.rate[first + q];
        gain[q] = lanes.gain[first + q];
        sinX[q] = lanes.sinX[first + q];
        cosX[q] = lanes.cosX[first + q];
        sinTurn[q] = lanes.sinStep[first + q];
        cosTurn[q] = lanes.cosStep[first + q];
    }

    for (size_t i = 0; i < (size_t) count; ++i)
    {
        Pair sum = sums[i];
        for (size_t q = 0; q < pairsAtOnce; ++q)
        {
            level[q] = level[q] + (target[q] - level[q]) * rate[q];
            level[q] = level[q] > one ? one : level[q];

            const Pair s = sinX[q] * cosTurn[q] + cosX[q] * sinTurn[q];
            const Pair c = cosX[q] * cosTurn[q] - sinX[q] * sinTurn[q];
            sinX[q] = s;
            cosX[q] = c;

            // sin 2x = 2 sin x cos x; sin 3x = sin x (3 - 4 sin² x)
            const Pair wave = s + tone.second * (2.0 * s * c) + tone.third * (s * (3.0 - 4.0 * s * s));
            sum += level[q] >= audibleFrom ? level[q] * wave * gain[q] : none;
        }
        sums[i] = sum;
    }

    for (size_t q = 0; q < pairsAtOnce; ++q)
    {
        lanes.level[first + q] = level[q];
        lanes.sinX[first + q] = sinX[q];
        lanes.cosX[first + q] = cosX[q];
    }
}

void PreviewVoices::scatter (int numSamples) noexcept
{
    for (int k = audibleCount - 1; k >= 0; --k)
    {
        const auto n = (size_t) audible[(size_t) k];
        const auto p = (size_t) k / 2;
        const int slot = k % 2;
        voices.level[n] = lanes.level[p][slot];
        sinPhase[n] = lanes.sinX[p][slot];
        cosPhase[n] = lanes.cosX[p][slot];
        advancePhase (n, numSamples);
        samplesSinceSync[n] += numSamples;
        dropIfSilent (k);
    }
}

void PreviewVoices::advancePhase (size_t note, int numSamples) noexcept
{
    const double phase = voices.phase[note] + numSamples * phaseStep[note];
    voices.phase[note] = phase - std::floor (phase);
}

// The voice at index k of the audible list takes the last one's place once it has faded out;
// callers walk the list backwards, so that the last one has been seen already.
void PreviewVoices::dropIfSilent (int k) noexcept
{
    const auto n = (size_t) audible[(size_t) k];
    if (voices.gate[n] || voices.level[n] >= silence)
        return;

    isAudible[n] = false;
    audible[(size_t) k] = audible[(size_t) --audibleCount];
}

} // namespace tavro

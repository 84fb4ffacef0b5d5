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

} // namespace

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
        std::fill (output, output + numSamples, 0.0f);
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

void PreviewVoices::renderLanes (float* output, int numSamples, const Tone& tone, double outputLevel) noexcept
{
    const Pair one { 1.0, 1.0 };
    const Pair none {};
    const Pair audibleFrom { silence, silence };

    for (int i = 0; i < numSamples; ++i)
    {
        Pair sum {};
        for (size_t p = 0; p < (size_t) lanes.pairs; ++p)
        {
            Pair level = lanes.level[p] + (lanes.target[p] - lanes.level[p]) * lanes.rate[p];
            level = level > one ? one : level;
            lanes.level[p] = level;

            const Pair s = lanes.sinX[p] * lanes.cosStep[p] + lanes.cosX[p] * lanes.sinStep[p];
            const Pair c = lanes.cosX[p] * lanes.cosStep[p] - lanes.sinX[p] * lanes.sinStep[p];
            lanes.sinX[p] = s;
            lanes.cosX[p] = c;

            // sin 2x = 2 sin x cos x; sin 3x = sin x (3 - 4 sin² x)
            const Pair wave = s + tone.second * (2.0 * s * c) + tone.third * (s * (3.0 - 4.0 * s * s));
            sum += level >= audibleFrom ? level * wave * lanes.gain[p] : none;
        }

        output[i] = (float) (softClip (0.25 * (sum[0] + sum[1])) * outputLevel);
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

/*
 * Renders the preview sound, one voice per MIDI note. apply sets a note's gate, and on a note-on
 * also resets its phase, level and gain and adds it to the sorted audible list. render prepares
 * each audible voice's sine/cosine rotator once per block in startRun, then sums renderVoice over
 * the audible list for each sample and soft-clips the sum. A voice whose released envelope drops
 * below silence flags itself and is dropped from the list after that sample, not while the list is
 * being walked.
 */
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

} // namespace

Tone Tone::fromIndex (int index) noexcept
{
    switch (index)
    {
        // Index 1 adds a stronger second harmonic; index 2 is a pure sine.
        case 1: return { 0.5, 0.12 };
        case 2: return { 0.0, 0.0 };
        default: return { 0.24, 0.12 };
    }
}

PreviewVoices::PreviewVoices (VoiceArrays arrays) noexcept : voices (arrays) {}

void PreviewVoices::apply (int note, int velocity) noexcept
{
    const auto n = (size_t) note;
    // The gate is set before the velocity test, so a note-off only lowers the gate and the
    // envelope releases.
    voices.gate[n] = velocity > 0;
    if (velocity == 0)
        return;

    voices.phase[n] = 0.0;
    voices.level[n] = 0.0;
    voices.gain[n] = velocity / 127.0;
    needsStep[n] = true;
    insertAudible (note);
}

void PreviewVoices::insertAudible (int note) noexcept
{
    // The flag keeps a retriggered note from entering the list twice.
    if (isAudible[(size_t) note])
        return;

    isAudible[(size_t) note] = true;
    auto* end = audible.begin() + audibleCount;
    auto* at = std::upper_bound (audible.begin(), end, note);
    std::move_backward (at, end, end + 1);
    *at = note;
    ++audibleCount;
}

void PreviewVoices::removeSilenced() noexcept
{
    const auto* end = std::remove_if (audible.begin(), audible.begin() + audibleCount,
                                      [this] (int32_t note) { return ! isAudible[(size_t) note]; });
    audibleCount = (int) (end - audible.begin());
    anySilenced = false;
}

void PreviewVoices::startRun (double sampleRate) noexcept
{
    for (int i = 0; i < audibleCount; ++i)
    {
        const auto n = (size_t) audible[(size_t) i];
        if (needsStep[n])
        {
            phaseStep[n] = voices.hz[n] / sampleRate;
            sinStep[n] = std::sin (twoPi * phaseStep[n]);
            cosStep[n] = std::cos (twoPi * phaseStep[n]);
            needsStep[n] = false;
        }

        sinPhase[n] = std::sin (twoPi * voices.phase[n]);
        cosPhase[n] = std::cos (twoPi * voices.phase[n]);
    }
}

// One sample of one voice: envelope, then (while audible) oscillator and wave.
double PreviewVoices::renderVoice (int note, const Tone& tone) noexcept
{
    const auto n = (size_t) note;
    const bool held = voices.gate[n];
    double level = voices.level[n];
    // One-pole smoothing toward 1 or 0: a held voice at 0 reaches 0.003 after one sample.
    level += ((held ? 1.0 : 0.0) - level) * (held ? attack : release);
    if (held)
        level = std::min (level, 1.0);
    voices.level[n] = level;

    if (level < silence)
    {
        // Released and below hearing: it stays silent until its next note-on.
        isAudible[n] = false;
        anySilenced = true;
        return 0.0;
    }

    double phase = voices.phase[n] + phaseStep[n];
    // Subtracting the floor keeps the phase in [0, 1) even when phaseStep is 1 or more.
    if (phase >= 1.0)
        phase -= std::floor (phase);
    voices.phase[n] = phase;

    // Angle addition turns the old sine and cosine into those of phase + step without calling sin.
    const double s = sinPhase[n] * cosStep[n] + cosPhase[n] * sinStep[n];
    const double c = cosPhase[n] * cosStep[n] - sinPhase[n] * sinStep[n];
    sinPhase[n] = s;
    cosPhase[n] = c;

    // sin 2x = 2 sin x cos x; sin 3x = sin x (3 - 4 sin² x)
    const double wave = s + tone.second * (2.0 * s * c) + tone.third * (s * (3.0 - 4.0 * s * s));
    return level * wave * voices.gain[n];
}

void PreviewVoices::render (float* output, int numSamples, double sampleRate, int toneIndex, double outputLevel) noexcept
{
    if (audibleCount == 0)
    {
        std::fill (output, output + numSamples, 0.0f);
        return;
    }

    startRun (sampleRate);
    const auto tone = Tone::fromIndex (toneIndex);

    for (int i = 0; i < numSamples; ++i)
    {
        double sum = 0.0;
        for (int k = 0; k < audibleCount; ++k)
            sum += renderVoice (audible[(size_t) k], tone);

        // A single full-gain voice at its peak gives tanh(0.25) ≈ 0.245 before outputLevel.
        output[i] = (float) (std::tanh (0.25 * sum) * outputLevel);

        if (anySilenced)
            removeSilenced();
    }
}

} // namespace tavro

// The preview voices computed the plain way, as a yardstick for the processor's voice bank:
// every note is visited at every sample and each audible voice calls std::sin three times.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

// Each of the four double arrays and gate is indexed by MIDI note 0 to 127, so note must lie in
// that range; level is a per-note envelope that moves toward gate's target every sample.
struct StraightforwardVoices
{
    std::array<double, 128> phase {}, level {}, gain {}, hz {};
    std::array<bool, 128> gate {};

    StraightforwardVoices()
    {
        // Equal temperament around note 69 at 440 Hz: note 81 gives 440 × 2^(12/12) = 880 Hz.
        for (int n = 0; n < 128; ++n)
            hz[(size_t) n] = 440.0 * std::pow (2.0, (n - 69) / 12.0);
    }

    // Velocity 0 only clears the gate and keeps phase, level and gain, so the release fades from
    // wherever the envelope stood.
    void apply (int note, int velocity)
    {
        const auto n = (size_t) note;
        gate[n] = velocity > 0;
        if (velocity > 0)
        {
            phase[n] = 0.0;
            level[n] = 0.0;
            gain[n] = velocity / 127.0;
        }
    }

    float render (double sampleRate, int tone, double outputLevel)
    {
        const double second = tone == 1 ? 0.5 : 0.24;
        double sum = 0.0;
        for (size_t n = 0; n < 128; ++n)
        {
            const double target = gate[n] ? 1.0 : 0.0;
            const double coefficient = gate[n] ? 0.003 : 0.0015;
            // One-pole step toward the target, faster on attack than release: from silence the
            // first gated sample gives level 0.003.
            level[n] = level[n] + (target - level[n]) * coefficient;
            if (gate[n])
                level[n] = std::min (level[n], 1.0);
            // A voice below 1e-5 is skipped without advancing its phrase, and a retrigger resets
            // phase anyway.
            if (level[n] < 1e-5)
                continue;

            phase[n] += hz[n] / sampleRate;
            // Wraps phase into [0, 1) so it never grows large enough to lose precision.
            phase[n] -= std::floor (phase[n]);
            const double x = 2.0 * 3.14159265358979323846 * phase[n];
            double wave = std::sin (x);
            // Tone 2 is a bare sine; other tones add a second harmonic (0.5 for tone 1, else 0.24)
            // and a third at 0.12.
            if (tone != 2)
                wave += second * std::sin (2.0 * x) + 0.12 * std::sin (3.0 * x);
            sum += level[n] * wave * gain[n];
        }
        // tanh softly limits the summed voices, with 0.25 reducing the drive before outputLevel
        // scales the result.
        return (float) (std::tanh (0.25 * sum) * outputLevel);
    }
};

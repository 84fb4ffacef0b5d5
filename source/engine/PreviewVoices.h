// The preview synthesiser: one voice per MIDI note, each a sine with up to two added
// harmonics, a smoothed gate envelope and a velocity gain; the sum is soft-clipped.
//
// Audio thread only (and the processor's prepare/release calls, which the host never runs
// at the same time as a block). It owns the voice bank's state, one slot per MIDI note, and
// keeps beside it what makes rendering cheap: the list of voices that can still be heard and a
// sine/cosine rotator per voice, so that a sample costs a few multiplications per audible voice
// and no sine at all, and nothing at all for a voice that cannot be heard. At output level 0
// ("monitor" off) a whole run costs a few operations per audible voice, whatever its length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavro
{

inline constexpr int noteCount = 128;

using NoteValues = std::array<double, noteCount>;

// (float) (tanh (x[i]) × outputLevel) for count values and outputLevel above 0, where tanh is
// taken as (1 - e^-2|x|) / (1 + e^-2|x|) with the standard library's exponential: the same to
// the last bit, at a fraction of its cost.
void softClipInto (const double* x, float* output, int count, double outputLevel) noexcept;

// Harmonic weights of the "tone" choices; an index past the table plays the first tone.
struct Tone
{
    double second;
    double third;

    static Tone fromIndex (int index) noexcept;
};

class PreviewVoices
{
public:
    // Every voice silent, tuned in equal temperament with A4 (note 69) at 440 Hz.
    PreviewVoices() noexcept;

    // Silences every voice at once, as if none had ever sounded.
    void silenceAll() noexcept;

    // A note-on (velocity > 0) restarts the note from silence; a note-off releases it.
    void apply (int note, int velocity) noexcept;

    // Writes `numSamples` output values tanh (0.25 × sum of voices) × outputLevel and returns
    // true, or returns false for a run that is silent throughout (no voice can be heard, or
    // outputLevel is 0) and writes nothing. At outputLevel 0 it moves the voices on without
    // computing their samples.
    bool render (float* output, int numSamples, double sampleRate, int toneIndex, double outputLevel) noexcept;

    // A voice's envelope level (0 to 1) and oscillator phase (in cycles, [0, 1)) as the last
    // run left them.
    double levelOf (int note) const noexcept { return voices.level[(std::size_t) note]; }
    double phaseOf (int note) const noexcept { return voices.phase[(std::size_t) note]; }

    static constexpr double silence = 1e-5;

private:
    // Two voices side by side, so that the compiler computes both with one instruction.
    using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));
    static constexpr int pairCount = noteCount / 2;

    // The audible voices' state gathered side by side for one run of samples.
    struct Lanes
    {
        std::array<Pair, pairCount> level, target, rate, gain, sinX, cosX, sinStep, cosStep;
        int pairs = 0;
    };

    void gather (double sampleRate) noexcept;
    void renderLanes (float* output, int numSamples, const Tone& tone, double outputLevel) noexcept;
    template <std::size_t pairsAtOnce>
    void addPairs (std::size_t first, int count, const Tone& tone) noexcept;
    void scatter (int numSamples) noexcept;
    void advanceUnheard (int numSamples, double sampleRate) noexcept;
    void takeStep (std::size_t note, double sampleRate) noexcept;
    double phaseStepOf (std::size_t note, double sampleRate) const noexcept;
    void startRotator (std::size_t note, double sampleRate) noexcept;
    void advancePhase (std::size_t note, int numSamples) noexcept;
    void dropIfSilent (int k) noexcept;

    // The voice bank's state, one slot per MIDI note.
    struct Voices
    {
        NoteValues phase {}; // oscillator phase in cycles, [0, 1)
        NoteValues level {}; // envelope level, 0 to 1
        NoteValues gain {};  // velocity of the last note-on / 127
        NoteValues hz {};
        std::array<bool, noteCount> gate {}; // key held
    };
    Voices voices;

    // Voices that may still sound, in no particular order.
    std::array<int32_t, noteCount> audible {};
    int audibleCount = 0;
    std::array<bool, noteCount> isAudible {};

    // Per note: sin and cos of the phase angle, advanced by one rotation per sample and taken
    // afresh from the phase now and then so that rounding cannot build up, and after every
    // unheard run, which moves only the phase; the rotation itself, made at the first heard run
    // after a note-on (the sample rate cannot change while a voice sounds: only prepareToPlay
    // changes it, and that silences every voice).
    NoteValues sinPhase {}, cosPhase {}, sinStep {}, cosStep {}, phaseStep {};
    std::array<int32_t, noteCount> samplesSinceSync {};
    std::array<bool, noteCount> needsStep {};

    Lanes lanes;

    // The voices' sum at each sample of the chunk being rendered, lane by lane, and a quarter
    // of the lanes' sum, which the soft clip takes.
    static constexpr int chunkSamples = 256;
    std::array<Pair, chunkSamples> sums {};
    std::array<double, chunkSamples> clipInput {};

    // The share of an envelope's distance to its target left after an unheard run of
    // `numSamples`, while the key is held and after its release.
    struct Keep
    {
        int numSamples = 0;
        double held = 1.0;
        double released = 1.0;
    };
    Keep keptFor;
};

} // namespace tavro

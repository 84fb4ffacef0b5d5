// The preview synthesiser: one voice per MIDI note, each a sine with up to two added
// harmonics, a smoothed gate envelope and a velocity gain; the sum is soft-clipped.
//
// Audio thread only (and the processor's prepare/release calls, which the host never runs
// at the same time as a block). It works on the processor's own voice arrays, which it
// references, and keeps beside them only what makes rendering cheap: the list of voices
// that can still be heard and a sine/cosine rotator per voice.
#pragma once

#include <array>
#include <cstdint>

namespace tavro
{

inline constexpr int noteCount = 128;

using NoteValues = std::array<double, noteCount>;

// The voice bank's state, one slot per MIDI note.
struct VoiceArrays
{
    NoteValues& phase; // oscillator phase in cycles, [0, 1)
    NoteValues& level; // envelope level, 0 to 1
    NoteValues& gain;  // velocity of the last note-on / 127
    const NoteValues& hz;
    std::array<bool, noteCount>& gate; // key held
};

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
    explicit PreviewVoices (VoiceArrays arrays) noexcept;

    // A note-on (velocity > 0) restarts the note from silence; a note-off releases it.
    void apply (int note, int velocity) noexcept;

    // Writes `numSamples` output values tanh (0.25 × sum of voices) × outputLevel.
    void render (float* output, int numSamples, double sampleRate, int toneIndex, double outputLevel) noexcept;

    static constexpr double silence = 1e-5;

private:
    void insertAudible (int note) noexcept;
    void removeSilenced() noexcept;
    void startRun (double sampleRate) noexcept;
    double renderVoice (int note, const Tone& tone) noexcept;

    VoiceArrays voices;

    // Voices that may still sound, in ascending note order so that the sum keeps the note order.
    std::array<int32_t, noteCount> audible {};
    int audibleCount = 0;
    std::array<bool, noteCount> isAudible {};
    bool anySilenced = false;

    // sin and cos of the phase angle: taken from the phase at the start of each run of
    // samples, then advanced by one rotation per sample instead of calling sin three times.
    NoteValues sinPhase {};
    NoteValues cosPhase {};
    NoteValues sinStep {};
    NoteValues cosStep {};
    NoteValues phaseStep {};

    // The step values are made at the first render after a note-on. The sample rate cannot
    // change while a voice sounds: only prepareToPlay changes it, and that silences every voice.
    std::array<bool, noteCount> needsStep {};
};

} // namespace tavro

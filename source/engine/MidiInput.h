// Keys played into the instrument and what they do to the phrase: the keys held, the key that
// sets the live shift, and the shift itself, in semitones or in degrees of the phrase's scale.
// Plain values with no allocation; the audio thread owns them, the editor sees only copies of
// the published results.
#pragma once

#include "Melody.h"

#include <array>
#include <cstdint>

namespace tavro
{

// The items of the "midiInput" parameter, in its order.
enum class MidiInputMode : int32_t
{
    off = 0,
    transpose = 1,
    followScale = 2,
    playWhileHeld = 3
};

inline constexpr std::array<const char*, 4> midiInputModeNames { "Off", "Transpose", "Follow scale", "Play while held" };

// How far the phrase moves: first by scale degrees inside its own scale, then by semitones.
struct PitchShift
{
    int32_t degrees = 0;
    int32_t semitones = 0;

    bool operator== (const PitchShift& o) const noexcept { return degrees == o.degrees && semitones == o.semitones; }
    bool operator!= (const PitchShift& o) const noexcept { return ! (*this == o); }
};

// Keys held down, in the order they were pressed, and the key that sets the shift: the most
// recently pressed key still held, or after all are released the last one that was (latched).
// Notes outside 0..127 are ignored.
class HeldKeys
{
public:
    static constexpr int32_t noKey = -1;

    void press (int32_t note) noexcept;
    void release (int32_t note) noexcept;
    void releaseAll() noexcept;

    bool anyHeld() const noexcept { return count > 0; }
    int32_t latchedKey() const noexcept { return latched; }

private:
    static bool isKey (int32_t note) noexcept;
    void remove (int32_t note) noexcept;

    std::array<uint8_t, 128> order {};
    int32_t count = 0;
    int32_t latched = noKey;
};

// The MIDI note of the phrase's root in its register: the note of degree 0.
int rootNote (const vn::Melody& phrase) noexcept;

// The shift that `key` asks for in `mode`; no shift for mode off or no key. Follow scale maps the
// key to a degree of the phrase's scale (an out-of-scale key to the nearest degree below).
PitchShift shiftForKey (MidiInputMode mode, int32_t key, const vn::Melody& phrase) noexcept;

// A pitch moved by whole octaves into 0..127.
int foldIntoMidiRange (int note) noexcept;

// The notes of a step moved by `shift`, folded into 0..127, voices that fold onto an earlier
// voice left out. With no shift, exactly the step's chord.
std::array<int, 4> shiftedChord (const vn::Melody& phrase, int step, PitchShift shift, int& count) noexcept;

} // namespace tavro

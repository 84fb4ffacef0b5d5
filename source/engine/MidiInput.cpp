/*
 * Turns keys played on a MIDI keyboard into a pitch shift of the phrase, and applies that shift to
 * a step's chord. HeldKeys keeps keys in press order, so the latched key can fall back to the most
 * recent key still held. shiftForKey measures the key against the phrase's root, in semitones or
 * in octaves and scale degrees. shiftedChord moves each voice by the shift, folds it into MIDI
 * range and drops duplicates.
 */
#include "MidiInput.h"

#include <algorithm>
#include <tuple>

namespace tavro
{

namespace
{

constexpr int semitonesPerOctave = 12;

int floorDivide (int value, int divisor) noexcept
{
    // Rounds toward minus infinity for a positive divisor: -1 over 12 gives -((11 + 1) / 12) = -1,
    // where plain division gives 0.
    return value >= 0 ? value / divisor : -((divisor - 1 - value) / divisor);
}

// The scale degree at or below a pitch class of the phrase's scale.
int degreeAtOrBelow (const vn::Melody& phrase, int pitchClass) noexcept
{
    const auto& scale = vn::melodyScales[(std::size_t) phrase.scale];
    int degree = 0;
    // Stops at the last offset still at or below pitchClass, so a class between two offsets takes
    // the lower degree.
    while (degree + 1 < scale.count && scale.offsets[(std::size_t) degree + 1] <= pitchClass)
        ++degree;
    return degree;
}

} // namespace

bool HeldKeys::isKey (int32_t note) noexcept
{
    return note >= 0 && note < (int32_t) std::tuple_size_v<decltype (order)>;
}

// A note outside the keyboard is no key: with at most one entry per key, the order always has
// room, whatever a host sends.
void HeldKeys::press (int32_t note) noexcept
{
    if (! isKey (note))
        return;
    remove (note);
    order[(size_t) count++] = (uint8_t) note;
    latched = note;
}

void HeldKeys::release (int32_t note) noexcept
{
    if (! isKey (note))
        return;
    remove (note);
    // With no key left held, the latched key stays as it was.
    if (note == latched && count > 0)
        latched = order[(size_t) count - 1];
}

void HeldKeys::releaseAll() noexcept
{
    count = 0;
}

void HeldKeys::remove (int32_t note) noexcept
{
    const auto end = order.begin() + count;
    const auto found = std::find (order.begin(), end, (uint8_t) note);
    if (found == end)
        return;
    // Shifting the tail left keeps the press order of the keys still held.
    std::copy (found + 1, end, found);
    --count;
}

int rootNote (const vn::Melody& phrase) noexcept
{
    return phrase.note (0);
}

PitchShift shiftForKey (MidiInputMode mode, int32_t key, const vn::Melody& phrase) noexcept
{
    if (mode == MidiInputMode::off || key == HeldKeys::noKey)
        return {};

    const int interval = key - rootNote (phrase);
    if (mode != MidiInputMode::followScale)
        return { 0, interval };

    const int octaves = floorDivide (interval, semitonesPerOctave);
    // Key one semitone below the root: interval -1, octaves -1, pitch class 11, so the result is
    // the degree at or below 11 minus one scale's count.
    const int degree = degreeAtOrBelow (phrase, interval - octaves * semitonesPerOctave);
    return { octaves * phrase.scaleCount() + degree, 0 };
}

int foldIntoMidiRange (int note) noexcept
{
    if (note > 127)
        return note - semitonesPerOctave * ((note - 127 + semitonesPerOctave - 1) / semitonesPerOctave);
    if (note < 0)
        return note + semitonesPerOctave * ((-note + semitonesPerOctave - 1) / semitonesPerOctave);
    return note;
}

std::array<int, 4> shiftedChord (const vn::Melody& phrase, int step, PitchShift shift, int& count) noexcept
{
    const auto& s = phrase.steps[(std::size_t) step];
    if (s.rest)
    {
        count = 0;
        return {};
    }

    int voices = 0;
    const auto notes = phrase.chordAt (s.degree + shift.degrees, voices);

    std::array<int, 4> shifted {};
    count = 0;
    for (int i = 0; i < voices; ++i)
    {
        const int note = foldIntoMidiRange (notes[(size_t) i] + shift.semitones);
        // Voices that fold onto an earlier note are skipped, so count may end below voices.
        if (std::find (shifted.begin(), shifted.begin() + count, note) == shifted.begin() + count)
            shifted[(size_t) count++] = note;
    }
    return shifted;
}

} // namespace tavro

// The bank: eight patterns, A to H, each a whole phrase record or empty, the pattern the editor
// works on, and the chain that plays patterns one after another.
// Plain C++ with no framework code: every thread may use it on a bank it owns.
#pragma once

#include "Melody.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vn
{

inline constexpr int patternCount = 8;
inline constexpr int maxChainEntries = 16;
inline constexpr int maxChainRepeats = 16;
inline constexpr std::array<const char*, patternCount> patternNames { "A", "B", "C", "D", "E", "F", "G", "H" };

// One place in the chain: a pattern played `repeats` times through.
struct ChainEntry
{
    int32_t pattern = 0;
    int32_t repeats = 1;

    bool operator== (const ChainEntry& o) const noexcept { return pattern == o.pattern && repeats == o.repeats; }
};

struct PatternBank
{
    // An empty pattern keeps a default record, so that every slot is a valid phrase whatever
    // reads it; `filled` says which ones hold a phrase.
    std::array<Melody, patternCount> patterns {};
    std::array<bool, patternCount> filled {};
    // The pattern the roll, the commands, undo and the phrase files work on. Always filled.
    int32_t selected = 0;
    // The first chainLength entries are the chain; each names a filled pattern.
    std::array<ChainEntry, maxChainEntries> chain {};
    int32_t chainLength = 0;

    // A bank of `phrase` in A and nothing else: a new instance, and a state or phrase of a
    // release before the bank.
    static PatternBank holding (const Melody& phrase) noexcept
    {
        PatternBank bank;
        bank.patterns[0] = phrase;
        bank.filled[0] = true;
        return bank;
    }

    static bool validPattern (int index) noexcept { return index >= 0 && index < patternCount; }

    bool valid() const noexcept
    {
        for (const auto& pattern : patterns)
            if (! pattern.valid())
                return false;

        if (! validPattern (selected) || ! filled[(size_t) selected])
            return false;

        if (chainLength < 0 || chainLength > maxChainEntries)
            return false;

        for (int i = 0; i < chainLength; ++i)
        {
            const auto& entry = chain[(size_t) i];
            if (! validPattern (entry.pattern) || ! filled[(size_t) entry.pattern] || entry.repeats < 1
                || entry.repeats > maxChainRepeats)
                return false;
        }
        return true;
    }

    const Melody& selectedPattern() const noexcept { return patterns[(size_t) selected]; }

    bool isFilled (int index) const noexcept { return validPattern (index) && filled[(size_t) index]; }

    // The length of one chain entry and of the whole chain once through, in quarter notes.
    double entryQuarterNotes (int entry) const noexcept
    {
        const auto& e = chain[(size_t) entry];
        return e.repeats * patterns[(size_t) e.pattern].quarterNotes();
    }

    double chainQuarterNotes() const noexcept
    {
        double total = 0.0;
        for (int i = 0; i < chainLength; ++i)
            total += entryQuarterNotes (i);
        return total;
    }

    bool operator== (const PatternBank& o) const noexcept
    {
        if (filled != o.filled || selected != o.selected || chainLength != o.chainLength)
            return false;
        for (int i = 0; i < chainLength; ++i)
            if (! (chain[(size_t) i] == o.chain[(size_t) i]))
                return false;
        for (size_t i = 0; i < patterns.size(); ++i)
            if (filled[i] && ! (patterns[i] == o.patterns[i]))
                return false;
        return true;
    }
    bool operator!= (const PatternBank& o) const noexcept { return ! (*this == o); }
};

// Where a position falls in the chain played end to end and looped from position 0.
struct ChainPlace
{
    int32_t entry = -1;          // -1: the chain is empty
    int32_t repeat = 0;          // 0 for the first time through the entry's pattern
    int32_t pattern = 0;
    double entryStart = 0.0;      // the position where the entry's first pass began
    double entryEnd = 0.0;        // and where its last pass ends: the next entry, or the next loop
    double patternPosition = 0.0; // the position inside the pattern, from 0 to its length
};

// `position` in quarter notes, of any sign; positions before 0 fall in the loop before.
// Allocation-free, for the audio thread.
inline ChainPlace chainPlaceAt (const PatternBank& bank, double position) noexcept
{
    ChainPlace place;
    const double total = bank.chainQuarterNotes();
    if (bank.chainLength <= 0 || ! (total > 0.0) || ! std::isfinite (position))
        return place;

    const double loops = std::floor (position / total);
    const double loopStart = loops * total;
    // Rounding may put a position on a loop's edge just outside the loop it was divided into.
    double inChain = position - loopStart;
    if (inChain >= total || inChain < 0.0)
        inChain = 0.0;

    double start = 0.0;
    for (int i = 0; i < bank.chainLength; ++i)
    {
        const double length = bank.entryQuarterNotes (i);
        if (inChain < start + length || i == bank.chainLength - 1)
        {
            const auto& entry = bank.chain[(size_t) i];
            const double patternLength = bank.patterns[(size_t) entry.pattern].quarterNotes();
            const int repeat = std::clamp ((int) std::floor ((inChain - start) / patternLength), 0, entry.repeats - 1);
            place.entry = i;
            place.repeat = repeat;
            place.pattern = entry.pattern;
            place.entryStart = loopStart + start;
            place.entryEnd = place.entryStart + length;
            place.patternPosition = std::max (0.0, inChain - start - repeat * patternLength);
            return place;
        }
        start += length;
    }
    return place;
}

} // namespace vn

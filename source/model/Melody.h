// The phrase record, its musical tables, the pitch rule and the seeded generator.
// Plain C++ with no framework code: every thread may use it on a record it owns.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace vn
{

// Domain constants that playback, export, persistence and the editor share. One step is a
// sixteenth note; swing and gate are whole percentages of a step.
inline constexpr double stepQuarterNotes = 0.25;
inline constexpr double quarterNotesPerStepPercent = stepQuarterNotes / 100.0;
inline constexpr double slideOverlapQuarterNotes = 5 * quarterNotesPerStepPercent; // a slide overlaps the next note by 5 % of a step
inline constexpr int plainVelocity = 88;
inline constexpr int accentVelocity = 118;
inline constexpr int midiChannel = 1;
inline constexpr uint32_t largestSeed = 4294967295u;
inline constexpr int32_t slowestTempo = 40;
inline constexpr int32_t fastestTempo = 240;

// Kinds stored in the record's integer fields: the index of each table entry below. The stored
// numbers are these indices, so the order of each enum is the order of its table.
enum ScaleIndex : int32_t
{
    naturalMinor,
    majorIonian,
    dorian,
    phrygian,
    lydian,
    mixolydian,
    locrian,
    harmonicMinor,
    melodicMinor,
    phrygianDominant,
    minorPentatonic,
    wholeTone
};

enum HarmonyMode : int32_t
{
    monoAcid,
    octaves,
    scaleThirds,
    scaleFifths,
    diatonicTriads,
    diatonicSevenths,
    sus2,
    sus4
};

enum ProgressionIndex : int32_t
{
    rootPedal,
    minorSixThreeSeven,  // i - VI - III - VII
    minorFourFiveOne,    // i - iv - v - i
    minorSevenSixSeven,  // i - VII - VI - VII
    minorTwoFiveOne      // i - II - v - i
};

enum ContourStyle : int32_t
{
    arpeggio,
    flowGoa,
    psyScatter,
    scaleSpiral
};

// The starting-point presets, numbered as the editor's list ids.
enum StartingPoint : int
{
    goaSpiral = 1,
    psyAcid,
    upliftingTrance,
    progressivePulse
};

struct Scale
{
    const char* name;
    std::array<int, 8> offsets;
    int count;
};

inline constexpr std::array<Scale, 12> melodyScales {{
    { "Natural minor",     { 0, 2, 3, 5, 7, 8, 10 }, 7 },
    { "Major / Ionian",    { 0, 2, 4, 5, 7, 9, 11 }, 7 },
    { "Dorian",            { 0, 2, 3, 5, 7, 9, 10 }, 7 },
    { "Phrygian",          { 0, 1, 3, 5, 7, 8, 10 }, 7 },
    { "Lydian",            { 0, 2, 4, 6, 7, 9, 11 }, 7 },
    { "Mixolydian",        { 0, 2, 4, 5, 7, 9, 10 }, 7 },
    { "Locrian",           { 0, 1, 3, 5, 6, 8, 10 }, 7 },
    { "Harmonic minor",    { 0, 2, 3, 5, 7, 8, 11 }, 7 },
    { "Melodic minor",     { 0, 2, 3, 5, 7, 9, 11 }, 7 },
    { "Phrygian dominant", { 0, 1, 4, 5, 7, 8, 10 }, 7 },
    { "Minor pentatonic",  { 0, 3, 5, 7, 10 },       5 },
    { "Whole tone",        { 0, 2, 4, 6, 8, 10 },    6 },
}};

inline constexpr std::array<const char*, 8> harmonyNames {
    "Mono acid", "Octaves", "Scale thirds", "Scale fifths",
    "Diatonic triads", "Diatonic sevenths", "Sus 2", "Sus 4",
};

static_assert (std::string_view (melodyScales[phrygianDominant].name) == "Phrygian dominant"
               && std::string_view (melodyScales[wholeTone].name) == "Whole tone");
static_assert (std::string_view (harmonyNames[diatonicSevenths]) == "Diatonic sevenths"
               && std::string_view (harmonyNames[sus4]) == "Sus 4");

struct Progression
{
    const char* name;
    std::array<int, 4> roots;
};

inline constexpr std::array<Progression, 5> melodyProgressions {{
    { "Root pedal",         { 0, 0, 0, 0 } },
    { "i - VI - III - VII", { 0, 5, 2, 6 } },
    { "i - iv - v - i",     { 0, 3, 4, 0 } },
    { "i - VII - VI - VII", { 0, 6, 5, 6 } },
    { "i - II - v - i",     { 0, 1, 4, 0 } },
}};

// Choice lists shown by the editor; item ids start at 1 in this order.
inline constexpr std::array<const char*, 12> keyNames {
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
};
inline constexpr std::array<const char*, 3> registerNames { "Low / C2", "Mid / C3", "High / C4" };
inline constexpr std::array<const char*, 3> lengthNames { "1 bar / 16 steps", "2 bars / 32 steps", "4 bars / 64 steps" };
inline constexpr std::array<const char*, 4> styleNames { "Arpeggio", "Flow / Goa", "Psy scatter", "Scale spiral" };
inline constexpr std::array<const char*, 3> rangeNames { "1 octave", "2 octaves", "3 octaves" };
inline constexpr std::array<const char*, 4> startingPointNames {
    "Goa spiral", "Psy acid", "Uplifting trance", "Progressive pulse",
};

static_assert (std::string_view (melodyProgressions[minorTwoFiveOne].name) == "i - II - v - i");
static_assert (std::string_view (styleNames[scaleSpiral]) == "Scale spiral");
static_assert (std::string_view (startingPointNames[progressivePulse - 1]) == "Progressive pulse");

// The phrase length list is the one choice whose id is not value + 1.
constexpr int lengthForId (int id) noexcept { return id == 1 ? 16 : id == 2 ? 32 : 64; }
constexpr int idForLength (int length) noexcept { return length == 16 ? 1 : length == 32 ? 2 : 3; }

// Whether the note names of a key, its root and scale, take flats rather than sharps. A key
// signature names each letter once, so the spelling under which the scale's notes use more
// different letters wins: C Phrygian dominant is C Db E F G Ab Bb, not C C# E F G G# A#. Where
// both use as many (scales of fewer than seven notes, mixed ones such as D harmonic minor), the
// scale is spelt as the root's natural minor when it holds a minor third, else as its major scale.
// A tie there too (no accidentals at all, or F# major against Gb major) keeps the sharps of the
// root list.
namespace spelling
{
// The letter (C = 0 ... B = 6) of each pitch class spelt with sharps, and with flats.
inline constexpr std::array<int, 12> sharpLetters { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
inline constexpr std::array<int, 12> flatLetters { 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6 };

constexpr int lettersUsed (int key, const Scale& scale, const std::array<int, 12>& letters) noexcept
{
    std::array<bool, 7> used {};
    int count = 0;
    for (int i = 0; i < scale.count; ++i)
    {
        const int letter = letters[(std::size_t) ((key + scale.offsets[(std::size_t) i]) % 12)];
        count += used[(std::size_t) letter] ? 0 : 1;
        used[(std::size_t) letter] = true;
    }
    return count;
}

// Above zero where flats name more letters, below zero where sharps do.
constexpr int flatsAhead (int key, const Scale& scale) noexcept
{
    return lettersUsed (key, scale, flatLetters) - lettersUsed (key, scale, sharpLetters);
}

constexpr bool hasMinorThird (const Scale& scale) noexcept
{
    for (int i = 0; i < scale.count; ++i)
        if (scale.offsets[(std::size_t) i] == 3)
            return true;
    return false;
}
} // namespace spelling

// For a valid key (0 - 11) and scale index.
constexpr bool spellsWithFlats (int key, int scale) noexcept
{
    const auto& notes = melodyScales[(std::size_t) scale];
    if (const int ahead = spelling::flatsAhead (key, notes); ahead != 0)
        return ahead > 0;
    const auto& parent = melodyScales[spelling::hasMinorThird (notes) ? naturalMinor : majorIonian];
    return spelling::flatsAhead (key, parent) > 0;
}

struct Step
{
    int32_t degree = 0;
    bool rest = false;
    bool accent = false;
    bool slide = false;
    bool locked = false;
};

inline constexpr int maxSteps = 64;

struct Melody
{
    int32_t key = 0;
    int32_t octave = 1;
    int32_t scale = 0;
    int32_t harmony = 0;
    int32_t progression = 0;
    int32_t length = 32;
    int32_t style = 0;
    int32_t range = 2;
    int32_t density = 85;
    int32_t accents = 35;
    int32_t slides = 25;
    int32_t gate = 65;
    int32_t swing = 0;
    int32_t tempo = 145;
    uint32_t seed = 1;
    std::array<Step, maxSteps> steps {};

    // Number of notes of the scale; only meaningful for a valid scale index.
    int scaleCount() const noexcept { return melodyScales[(std::size_t) scale].count; }

    // Number of degrees the phrase may use: scale notes times octaves.
    int span() const noexcept { return scaleCount() * range; }

    // The pitch rule: MIDI note of degree d (C4 = 60). Requires a valid scale. Degrees below 0
    // lie under the register's root, which only a live transposition by scale degrees reaches.
    int note (int degree) const noexcept
    {
        const int n = scaleCount();
        const int octaves = degree >= 0 ? degree / n : -((n - 1 - degree) / n);
        return 36 + key + 12 * octave + 12 * octaves + melodyScales[(std::size_t) scale].offsets[(std::size_t) (degree - octaves * n)];
    }

    bool valid() const noexcept
    {
        const auto within = [] (int v, int lo, int hi) { return v >= lo && v <= hi; };

        if (! (within (key, 0, 11) && within (octave, 0, 2) && within (scale, 0, 11) && within (harmony, 0, 7)
               && within (progression, 0, 4) && within (style, 0, 3) && within (range, 1, 3)))
            return false;

        if (length != 16 && length != 32 && length != 64)
            return false;

        if (! (within (density, 10, 100) && within (accents, 0, 100) && within (slides, 0, 100)
               && within (gate, 10, 95) && within (swing, 0, 60) && within (tempo, slowestTempo, fastestTempo)))
            return false;

        if (seed == 0)
            return false;

        // Playback asks this for every span: the steps are checked without a way out, unrolled,
        // which takes about half the time of a loop that stops at the first bad one.
        const auto limit = (uint32_t) span();
        bool degreesWithin = true;
#pragma GCC unroll 8
        for (const auto& s : steps)
            degreesWithin &= (uint32_t) s.degree < limit;
        return degreesWithin;
    }

    bool operator== (const Melody& o) const noexcept
    {
        if (key != o.key || octave != o.octave || scale != o.scale || harmony != o.harmony
            || progression != o.progression || length != o.length || style != o.style || range != o.range
            || density != o.density || accents != o.accents || slides != o.slides || gate != o.gate
            || swing != o.swing || tempo != o.tempo || seed != o.seed)
            return false;

        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            const auto& a = steps[i];
            const auto& b = o.steps[i];
            if (a.degree != b.degree || a.rest != b.rest || a.accent != b.accent || a.slide != b.slide
                || a.locked != b.locked)
                return false;
        }
        return true;
    }

    bool operator!= (const Melody& o) const noexcept { return ! (*this == o); }

    // MIDI notes sounding at a step, in voice order; entries past `count` are 0.
    std::array<int, 4> chord (int step, int& count) const noexcept
    {
        const auto& s = steps[(std::size_t) step];
        if (s.rest)
        {
            count = 0;
            return {};
        }
        return chordAt (s.degree, count);
    }

    // The phrase's harmony built on degree d, in voice order; entries past `count` are 0.
    std::array<int, 4> chordAt (int d, int& count) const noexcept
    {
        std::array<int, 4> notes {};
        notes[0] = note (d);
        count = 1;

        switch (harmony)
        {
            case octaves: notes[1] = notes[0] + 12; count = 2; break;
            case scaleThirds: notes[1] = note (d + 2); count = 2; break;
            case scaleFifths: notes[1] = note (d + 4); count = 2; break;
            case diatonicTriads: notes[1] = note (d + 2); notes[2] = note (d + 4); count = 3; break;
            case diatonicSevenths: notes[1] = note (d + 2); notes[2] = note (d + 4); notes[3] = note (d + 6); count = 4; break;
            case sus2: notes[1] = note (d + 1); notes[2] = note (d + 4); count = 3; break;
            case sus4: notes[1] = note (d + 3); notes[2] = note (d + 4); count = 3; break;
            default: break;
        }
        return notes;
    }

    // Length of the played phrase in quarter notes.
    double quarterNotes() const noexcept { return stepQuarterNotes * length; }

    // Note timing shared by playback, MIDI export and the piano roll, in quarter notes from the
    // start of the phrase. A step is a sixteenth note; odd steps start late by the swing.
    double stepStart (int step) const noexcept
    {
        return stepQuarterNotes * step + (step % 2 != 0 ? swing * quarterNotesPerStepPercent : 0.0);
    }

    // The step lies inside the phrase and is not a rest.
    bool sounds (int step) const noexcept { return step < length && ! steps[(std::size_t) step].rest; }

    // End of the step's notes: at its gate but never past the next onset, unless it slides into
    // a following note, which it then overlaps by 5 % of a step. The last step never slides.
    double heldEnd (int step) const noexcept
    {
        const double next = stepStart (step + 1);
        return steps[(std::size_t) step].slide && sounds (step + 1)
                 ? next + slideOverlapQuarterNotes
                 : std::min (next, stepStart (step) + gate * quarterNotesPerStepPercent);
    }

    // MIDI velocity of the step's notes.
    int velocity (int step) const noexcept { return steps[(std::size_t) step].accent ? accentVelocity : plainVelocity; }

    // End of one note of the step: a pitch that the next step strikes again ends at the next
    // onset, so that it is struck anew rather than held over.
    double noteEnd (int step, int note) const noexcept
    {
        int count = 0;
        const auto following = sounds (step + 1) ? chord (step + 1, count) : std::array<int, 4> {};
        return noteEndBefore (step, note, following, count);
    }

    // The same rule with the next step's notes given, for notes played at another pitch than
    // the phrase's own.
    double noteEndBefore (int step, int note, const std::array<int, 4>& following, int count) const noexcept
    {
        const double held = heldEnd (step);
        const bool repeated = std::find (following.begin(), following.begin() + count, note) != following.begin() + count;
        return repeated ? std::min (held, stepStart (step + 1)) : held;
    }

    // Writes a new phrase into the unlocked steps below `length`, from the settings and `seed`.
    // With `variation`, each unlocked step is rewritten with a chance of 45 in 100.
    void generate (bool variation) noexcept
    {
        uint32_t state = seed;
        const auto draw = [&state]
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };

        const int n = scaleCount();
        const int degreeSpan = span();
        const int top = degreeSpan - 1;
        const int steps64 = length;
        int prev = 0;

        for (int j = 0; j < steps64; ++j)
        {
            const int quarter = (4 * j) / steps64;
            const int base = melodyProgressions[(std::size_t) progression].roots[(std::size_t) quarter] % n;
            const bool beat = (j % 4) == 0;

            int candidate = base;
            switch (style)
            {
                case arpeggio:
                    if (beat)
                    {
                        draw();
                    }
                    else
                    {
                        const auto r1 = draw();
                        const auto r2 = draw();
                        candidate = base + 2 * (int) (r1 % 3u) + (r2 % 5u == 0 ? n : 0);
                    }
                    break;
                case flowGoa:
                {
                    const auto r = draw();
                    if (! beat)
                        candidate = prev + (int) (r % 5u) - 2;
                    break;
                }
                case psyScatter:
                {
                    const auto r = draw();
                    if (! beat)
                        candidate = (int) (r % (uint32_t) degreeSpan);
                    break;
                }
                default: // scaleSpiral
                    candidate = beat ? base + n * ((j / n) % range)
                                     : (base + j % degreeSpan) % degreeSpan;
                    break;
            }

            candidate = candidate < 0 ? 0 : (candidate < top ? candidate : top);

            const auto p1 = draw();
            const auto p2 = draw();
            const auto p3 = draw();

            auto& s = steps[(std::size_t) j];
            if (! s.locked && (! variation || draw() % 100u < 45u))
            {
                s.degree = candidate;
                s.rest = j > 0 && p1 % 100u >= (uint32_t) density;
                s.accent = p2 % 100u < (uint32_t) accents;
                s.slide = p3 % 100u < (uint32_t) slides;
                s.locked = false;
            }

            prev = s.degree;
        }
    }
};

static_assert (std::is_trivially_copyable_v<Melody>, "phrases are copied byte for byte across threads");
static_assert (std::is_trivially_copyable_v<Step>);

// The seed step taken by GENERATE and VARIATION before generating; 0 is skipped.
inline void advanceSeed (Melody& m) noexcept
{
    m.seed = m.seed == largestSeed ? 1u : m.seed + 1u;
}

// Starting-point presets; other ids leave the record alone.
inline void applyStartingPoint (Melody& m, int id) noexcept
{
    if (id < goaSpiral || id > progressivePulse)
        return;

    m.harmony = monoAcid;
    m.progression = rootPedal;
    m.range = 2;
    m.density = 85;
    m.accents = 35;
    m.slides = 25;
    m.gate = 65;
    m.swing = 0;

    switch (id)
    {
        case goaSpiral: m.scale = phrygianDominant; m.style = flowGoa; m.density = 95; m.slides = 40; break;
        case psyAcid: m.scale = phrygian; m.style = psyScatter; m.gate = 45; m.accents = 55; break;
        case upliftingTrance:
            m.scale = naturalMinor; m.harmony = scaleThirds; m.style = arpeggio; m.progression = minorSixThreeSeven;
            break;
        default: m.scale = harmonicMinor; m.style = flowGoa; m.density = 65; m.gate = 55; break;
    }

    m.generate (false);
}

} // namespace vn

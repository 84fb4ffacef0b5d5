/*
 * Exercises the vn::Melody record and the free functions around it: field defaults, byte copying,
 * equality over all 64 steps, the pitch rule behind chord(), the bounds valid() enforces, seeded
 * generation per contour style, locking, progression roots, seed advance, starting points and key
 * spelling. Generated phrases are compared as the text describeSteps gives, so a whole phrase fits
 * in one expected string. Each test builds its own record, changes a few fields and checks the
 * outcome, so no test depends on another's state.
 */
#include "Melody.h"
#include "PhraseNotation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The record most generation tests start from: default fields with the phrygianDominant scale and
// the flowGoa contour, generated with false, the mode the tests below call fresh, as against the
// variation mode that true selects.
vn::Melody processorDefault()
{
    vn::Melody m;
    m.scale = vn::phrygianDominant;
    m.style = vn::flowGoa;
    m.generate (false);
    return m;
}

// Expected describeSteps text for all 32 steps of processorDefault(); its first 16 tokens are also
// the flowGoa case of ContourStyles, where the scale stays at its default.
const char* const firstPhrase =
    "0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a 0 2s 0 0 0a 0a 0s 0 0 0a 0 0r 0a 0s 0 2as";

} // namespace

// Every step, including those past length, starts as degree 0 with all four flags clear, so a
// default record is already valid.
TEST (MelodyRecord, DefaultsMatchTheRecordTable)
{
    const vn::Melody m;
    EXPECT_EQ (m.key, 0);
    EXPECT_EQ (m.octave, 1);
    EXPECT_EQ (m.length, 32);
    EXPECT_EQ (m.range, 2);
    EXPECT_EQ (m.density, 85);
    EXPECT_EQ (m.accents, 35);
    EXPECT_EQ (m.slides, 25);
    EXPECT_EQ (m.gate, 65);
    EXPECT_EQ (m.tempo, 145);
    EXPECT_EQ (m.seed, 1u);
    EXPECT_TRUE (m.valid());
    for (const auto& s : m.steps)
        EXPECT_TRUE (s.degree == 0 && ! s.rest && ! s.accent && ! s.slide && ! s.locked);
}

// Relies on Melody being trivially copyable; a member that is not would make this memcpy undefined
// behaviour.
TEST (MelodyRecord, ByteCopyIsACorrectCopy)
{
    const auto a = processorDefault();
    vn::Melody b;
    std::memcpy (&b, &a, sizeof (vn::Melody));
    EXPECT_EQ (a, b);
}

TEST (MelodyChord, PitchRuleAndHarmonyVoices)
{
    // The rows fit note = 36 + 12 × octave + key + the scale offset of the degree, with each full
    // pass through the scale's notes adding 12: C natural minor in octave 1 puts degree 0 at 48
    // and degree 3 at 53, and minorPentatonic degree 14 is two passes of five plus offset 10,
    // giving 48 + 24 + 10 = 82. Upper voices sit at degree offsets +2 for thirds, +4 for fifths,
    // +2 +4 +6 for sevenths, +1 +4 for sus2 and +3 +4 for sus4; octaves adds 12. Unused voices
    // stay 0.
    struct Case { int key, octave; vn::ScaleIndex scale; vn::HarmonyMode harmony; int range, degree; std::array<int, 4> notes; int count; };
    const Case cases[] = {
        { 0, 1, vn::naturalMinor, vn::monoAcid, 2, 0,  { 48, 0, 0, 0 }, 1 },
        { 0, 1, vn::naturalMinor, vn::octaves, 2, 3,  { 53, 65, 0, 0 }, 2 },
        { 0, 1, vn::naturalMinor, vn::scaleThirds, 2, 0,  { 48, 51, 0, 0 }, 2 },
        { 0, 1, vn::naturalMinor, vn::scaleFifths, 2, 0,  { 48, 55, 0, 0 }, 2 },
        { 0, 1, vn::naturalMinor, vn::diatonicTriads, 2, 0,  { 48, 51, 55, 0 }, 3 },
        { 0, 1, vn::naturalMinor, vn::diatonicSevenths, 2, 5,  { 56, 60, 63, 67 }, 4 },   // voices cross into the next octave
        { 0, 1, vn::naturalMinor, vn::sus2, 2, 0,  { 48, 50, 55, 0 }, 3 },
        { 0, 1, vn::naturalMinor, vn::sus4, 2, 0,  { 48, 53, 55, 0 }, 3 },
        { 2, 0, vn::phrygianDominant, vn::monoAcid, 2, 8,  { 51, 0, 0, 0 }, 1 },      // key and register transpose
        { 0, 1, vn::minorPentatonic, vn::monoAcid, 3, 14, { 82, 0, 0, 0 }, 1 },     // pentatonic: two octaves up, plus 10
        { 11, 2, vn::minorPentatonic, vn::diatonicSevenths, 3, 14, { 105, 110, 114, 119 }, 4 }, // the highest pitch any record reaches
    };

    for (const auto& c : cases)
    {
        vn::Melody m;
        m.key = c.key;
        m.octave = c.octave;
        m.scale = c.scale;
        m.harmony = c.harmony;
        m.range = c.range;
        // Only step 3 is set; valid() is asserted first so a degree outside the span stops the
        // case before chord() sees it, and count starts at -1 so a chord() that left it unset
        // would show.
        m.steps[3].degree = c.degree;
        ASSERT_TRUE (m.valid());
        int count = -1;
        EXPECT_EQ (m.chord (3, count), c.notes) << "harmony " << c.harmony << " degree " << c.degree;
        EXPECT_EQ (count, c.count);
    }
}

TEST (MelodyChord, RestSoundsNothingWhateverTheFlagsAndHarmony)
{
    vn::Melody m;
    m.harmony = vn::diatonicSevenths;
    // Aggregate order is degree, rest, accent, slide, locked: a rest that is also accented, slid
    // and locked still yields an all-zero chord and count 0.
    m.steps[0] = { 4, true, true, true, true };
    int count = -1;
    EXPECT_EQ (m.chord (0, count), (std::array<int, 4> {}));
    EXPECT_EQ (count, 0);

    // Clearing only the rest brings back the four-voice diatonicSevenths chord, whose lowest voice
    // is note() of the same degree.
    m.steps[0].rest = false;
    EXPECT_EQ (m.chord (0, count)[0], m.note (4));
    EXPECT_EQ (count, 4);
}

TEST (MelodyValidity, FieldBounds)
{
    // Each case changes one or two fields of a default record. Length 16 is accepted but 48 is
    // not, tempo 40 passes and 241 fails, swing stops at 60, key runs 0 to 11, the seed is nonzero
    // up to largestSeed, and each degree must lie below the span: with range 2 a seven-note scale
    // allows 13 but not 14, while minorPentatonic shrinks the span so 12 fails. Steps beyond
    // length are checked too.
    struct Case { const char* what; void (*change) (vn::Melody&); bool valid; };
    const Case cases[] = {
        { "seed 0",         [] (vn::Melody& m) { m.seed = 0; }, false },
        { "length 48",      [] (vn::Melody& m) { m.length = 48; }, false },
        { "length 16",      [] (vn::Melody& m) { m.length = 16; }, true },
        { "range 0",        [] (vn::Melody& m) { m.range = 0; }, false },
        { "density 9",      [] (vn::Melody& m) { m.density = 9; }, false },
        { "gate 96",        [] (vn::Melody& m) { m.gate = 96; }, false },
        { "tempo 241",      [] (vn::Melody& m) { m.tempo = 241; }, false },
        { "tempo 40",       [] (vn::Melody& m) { m.tempo = 40; }, true },
        { "swing 60",       [] (vn::Melody& m) { m.swing = 60; }, true },
        { "swing 61",       [] (vn::Melody& m) { m.swing = 61; }, false },
        { "key -1",         [] (vn::Melody& m) { m.key = -1; }, false },
        { "key 12",         [] (vn::Melody& m) { m.key = 12; }, false },
        { "octave 3",       [] (vn::Melody& m) { m.octave = 3; }, false },
        { "scale 12",       [] (vn::Melody& m) { m.scale = 12; }, false },
        { "harmony 8",      [] (vn::Melody& m) { m.harmony = 8; }, false },
        { "progression 5",  [] (vn::Melody& m) { m.progression = 5; }, false },
        { "style 4",        [] (vn::Melody& m) { m.style = 4; }, false },
        { "accents 101",    [] (vn::Melody& m) { m.accents = 101; }, false },
        { "slides -1",      [] (vn::Melody& m) { m.slides = -1; }, false },
        { "seed max",       [] (vn::Melody& m) { m.seed = vn::largestSeed; }, true },
        { "degree span-1",  [] (vn::Melody& m) { m.steps[0].degree = 13; }, true },
        { "degree span",    [] (vn::Melody& m) { m.steps[0].degree = 14; }, false },
        { "degree -1",      [] (vn::Melody& m) { m.steps[5].degree = -1; }, false },
        { "hidden rest out of span", [] (vn::Melody& m) { m.length = 16; m.steps[40] = { 14, true, false, false, false }; }, false },
        { "pentatonic shrinks span", [] (vn::Melody& m) { m.steps[2].degree = 12; m.scale = vn::minorPentatonic; }, false },
    };

    for (const auto& c : cases)
    {
        vn::Melody m;
        c.change (m);
        EXPECT_EQ (m.valid(), c.valid) << c.what;
    }
}

TEST (MelodyEquality, EveryFieldAndHiddenStepsCount)
{
    // Equality compares every field and all 64 steps, so a flag on a step past length, another
    // seed or a tempo one higher each make records unequal.
    const auto a = processorDefault();
    auto b = a;
    EXPECT_EQ (a, b);

    b.steps[63].locked = true; // beyond length 32
    EXPECT_NE (a, b);

    b = a;
    b.seed = 2;
    EXPECT_NE (a, b);

    b = a;
    b.tempo = 146;
    EXPECT_NE (a, b);
}

// Pins the exact output of generation for processorDefault(); any change to the random draws or to
// their order changes this text.
TEST (MelodyGeneration, ProcessorFirstPhrase)
{
    EXPECT_EQ (describeSteps (processorDefault(), 32), firstPhrase);
}

TEST (MelodyGeneration, ContourStyles)
{
    struct Case { vn::ContourStyle style; const char* steps; };
    const Case cases[] = {
        { vn::arpeggio, "0 4a 2 4a 0 4ras 2 9a 0a 2 11 0 0 0a 9 7" },
        { vn::flowGoa, "0 1s 3 3r 0as 2r 3ras 2a 0s 2a 3 4r 0 2a 3ra 1a" },
        { vn::psyScatter, "0 3s 3 6r 0as 13r 6ras 11a 0s 2a 9 7r 0 0a 12ra 7a" },
        { vn::scaleSpiral, "0 1ras 2a 3 0 5ras 6as 7r 7 9s 10 11s 7s 13a 0rs 1r" },
    };
    // Each contour style with otherwise default fields gives its own 16-step text from seed 1; all
    // four start on degree 0.
    for (const auto& c : cases)
    {
        vn::Melody m;
        m.style = c.style;
        m.generate (false);
        EXPECT_EQ (describeSteps (m, 16), c.steps) << "style " << c.style;
    }
}

TEST (MelodyGeneration, VariationOfTheFirstPhrase)
{
    // Variation mode with a new seed works from the existing steps: many tokens, steps 1 to 8
    // among them, keep their firstPhrase values.
    auto m = processorDefault();
    m.seed = 2;
    m.generate (true);
    EXPECT_EQ (describeSteps (m, 32),
               "0s 1s 3 3r 0as 2r 3ras 2a 0s 0 0s 4r 0 2a 0a 0s 0 2s 0 1r 0 0a 0s 0 0 0r 0 0r 0as 1a 0 1a");
}

TEST (MelodyGeneration, IsDeterministicAndNeverTouchesHiddenSteps)
{
    // Step 40 lies past length 32; generation leaves its degree and flags as they were, and two
    // copies generated the same way end equal.
    auto a = processorDefault();
    a.steps[40] = { 5, true, true, false, false };
    auto b = a;
    a.generate (false);
    b.generate (false);
    EXPECT_EQ (a, b);
    EXPECT_EQ (a.steps[40].degree, 5);
    EXPECT_TRUE (a.steps[40].rest && a.steps[40].accent);
}

TEST (MelodyGeneration, LockedStepsKeepTheirDrawsInFreshMode)
{
    auto base = processorDefault();
    // Locking step 5 at degree 9 must not shift the random draws of other steps: their rest,
    // accent and slide flags match the unlocked run.
    auto locked = base;
    locked.steps[5] = { 9, false, false, false, true };
    locked.generate (false);

    // Every step after the lock is generated as before, except that the flow continues from
    // the locked degree: compare with a record whose step 5 simply holds that degree.
    for (int j = 0; j < 32; ++j)
    {
        if (j == 5)
            continue;
        EXPECT_EQ (locked.steps[(size_t) j].rest, base.steps[(size_t) j].rest) << j;
        EXPECT_EQ (locked.steps[(size_t) j].accent, base.steps[(size_t) j].accent) << j;
        EXPECT_EQ (locked.steps[(size_t) j].slide, base.steps[(size_t) j].slide) << j;
    }
    EXPECT_EQ (locked.steps[5].degree, 9);
    EXPECT_TRUE (locked.steps[5].locked);
}

TEST (MelodyGeneration, FullyLockedPhraseIsUnchangedInBothModes)
{
    // With every step locked neither mode may alter a step; the seed is changed to invite a redraw
    // and restored before comparing, because equality includes the seed.
    auto m = processorDefault();
    for (auto& s : m.steps)
        s.locked = true;
    const auto before = m;
    m.seed = 77;
    m.generate (false);
    m.generate (true);
    m.seed = before.seed;
    EXPECT_EQ (m, before);
}

TEST (MelodyGeneration, ProgressionRootsOnBeats)
{
    // With minorSixThreeSeven the progression roots land on every fourth step as degrees 0, 5, 2,
    // 6. At length 16 each root takes one beat of four steps; at length 64 each root holds for 16
    // steps.
    vn::Melody m;
    m.progression = vn::minorSixThreeSeven;
    m.style = vn::arpeggio;
    m.length = 16;
    m.generate (false);
    EXPECT_EQ (m.steps[0].degree, 0);
    EXPECT_EQ (m.steps[4].degree, 5);
    EXPECT_EQ (m.steps[8].degree, 2);
    EXPECT_EQ (m.steps[12].degree, 6);

    m.length = 64;
    m.generate (false);
    for (int beat = 0; beat < 64; beat += 4)
    {
        // Beat 20 gives 20 / 16 = 1, so it falls under the second root, degree 5.
        const std::array<int, 4> roots { 0, 5, 2, 6 };
        EXPECT_EQ (m.steps[(size_t) beat].degree, roots[(size_t) (beat / 16)]) << beat;
    }

    m.scale = vn::minorPentatonic; // roots 5 and 6 become 0 and 1
    m.length = 16;
    m.generate (false);
    EXPECT_EQ (m.steps[4].degree, 0);
    EXPECT_EQ (m.steps[12].degree, 1);
}

TEST (MelodyGeneration, ArpeggioIsClampedToTheTopDegree)
{
    // Range 1 with a seven-note scale leaves degrees 0 to 6; the arpeggio over the progression
    // must stay within them and keep the record valid for every seed from 1 to 39.
    vn::Melody m;
    m.range = 1;
    m.style = vn::arpeggio;
    m.progression = vn::minorSixThreeSeven;
    for (uint32_t seed = 1; seed < 40; ++seed)
    {
        m.seed = seed;
        m.generate (false);
        ASSERT_TRUE (m.valid());
        for (int j = 0; j < m.length; ++j)
            ASSERT_LE (m.steps[(size_t) j].degree, 6);
    }
}

TEST (MelodyGeneration, DensityAndChanceExtremes)
{
    // At density 100 with accent and slide chances 0, none of the 64 steps may rest, accent or
    // slide.
    vn::Melody m;
    m.density = 100;
    m.accents = 0;
    m.slides = 0;
    m.length = 64;
    m.generate (false);
    for (int j = 0; j < 64; ++j)
        EXPECT_FALSE (m.steps[(size_t) j].rest || m.steps[(size_t) j].accent || m.steps[(size_t) j].slide) << j;

    // Even the lowest density leaves step 0 sounding, checked over 19 seeds.
    m.density = 10;
    for (uint32_t seed = 1; seed < 20; ++seed)
    {
        m.seed = seed;
        m.generate (false);
        EXPECT_FALSE (m.steps[0].rest) << "step 0 is never a rest";
    }
}

TEST (MelodySeed, AdvanceSkipsZero)
{
    // Seed 0 is invalid, so advancing from largestSeed wraps to 1, and the next advance gives 2.
    vn::Melody m;
    m.seed = vn::largestSeed;
    vn::advanceSeed (m);
    EXPECT_EQ (m.seed, 1u);
    vn::advanceSeed (m);
    EXPECT_EQ (m.seed, 2u);
}

TEST (MelodySeed, EnteringSMinusOneThenGeneratingReproducesSeedS)
{
    // Advancing from 41 and then generating must match generating at 42, so entering one less than
    // a wanted seed and advancing lands on that seed's phrase.
    auto a = processorDefault();
    a.seed = 41;
    vn::advanceSeed (a);
    a.generate (false);

    auto b = processorDefault();
    b.seed = 42;
    b.generate (false);
    EXPECT_EQ (a, b);
}

TEST (MelodyStartingPoints, SetTheirGroupAndKeepKeyOctaveLengthTempoSeed)
{
    // The group a starting point writes: scale, contour, harmony, progression and the density,
    // accent, slide and gate values.
    struct Case
    {
        vn::StartingPoint id;
        vn::ScaleIndex scale;
        vn::ContourStyle style;
        vn::HarmonyMode harmony;
        vn::ProgressionIndex progression;
        int density, accents, slides, gate;
    };
    const Case cases[] = {
        { vn::goaSpiral, vn::phrygianDominant, vn::flowGoa, vn::monoAcid, vn::rootPedal, 95, 35, 40, 65 },
        { vn::psyAcid, vn::phrygian, vn::psyScatter, vn::monoAcid, vn::rootPedal, 85, 55, 25, 45 },
        { vn::upliftingTrance, vn::naturalMinor, vn::arpeggio, vn::scaleThirds, vn::minorSixThreeSeven, 85, 35, 25, 65 },
        { vn::progressivePulse, vn::harmonicMinor, vn::flowGoa, vn::monoAcid, vn::rootPedal, 65, 35, 25, 55 },
    };
    for (const auto& c : cases)
    {
        vn::Melody m;
        // The fields are set away from every starting point's group, so the checks below tell what
        // was overwritten, what was reset (range to 2, swing to 0) and what was kept.
        m.key = 5; m.octave = 2; m.length = 64; m.tempo = 130; m.seed = 9;
        m.harmony = vn::sus4; m.range = 3; m.swing = 30;
        vn::applyStartingPoint (m, c.id);

        EXPECT_EQ (m.scale, c.scale) << c.id;
        EXPECT_EQ (m.style, c.style) << c.id;
        EXPECT_EQ (m.harmony, c.harmony) << c.id;
        EXPECT_EQ (m.progression, c.progression) << c.id;
        EXPECT_EQ (m.density, c.density) << c.id;
        EXPECT_EQ (m.accents, c.accents) << c.id;
        EXPECT_EQ (m.slides, c.slides) << c.id;
        EXPECT_EQ (m.gate, c.gate) << c.id;
        EXPECT_EQ (m.range, 2);
        EXPECT_EQ (m.swing, 0);
        EXPECT_TRUE (m.key == 5 && m.octave == 2 && m.length == 64 && m.tempo == 130 && m.seed == 9u);

        // applyStartingPoint also regenerates the steps from the unchanged seed: generating its
        // result again in fresh mode changes nothing.
        auto expected = m;
        expected.generate (false);
        EXPECT_EQ (m, expected) << "generated without advancing the seed";
    }
}

TEST (MelodyStartingPoints, LockedStepOutsideTheNewSpanLeavesTheRecordInvalid)
{
    // Range 3 admits degree 18, but the starting point resets range to 2; the locked step keeps
    // 18, past the new span, and nothing repairs it.
    vn::Melody m;
    m.range = 3;
    m.steps[3] = { 18, false, false, false, true };
    ASSERT_TRUE (m.valid());
    vn::applyStartingPoint (m, 1);
    EXPECT_FALSE (m.valid());
}

namespace
{
// One row of the spelling table: a key index, a scale, and whether that key's notes are to be
// spelled with flats.
struct SpellingCase
{
    int key;
    vn::ScaleIndex scale;
    bool flats;
};

// Roots are the root list's indices: 0 = C, 1 = C#, 6 = F#, 8 = G#, 10 = A#.
const SpellingCase spellingCases[] = {
    { 0, vn::phrygianDominant, true },  // C Db E F G Ab Bb
    { 0, vn::naturalMinor, true },      // three flats
    { 2, vn::naturalMinor, true },      // D minor: Bb
    { 9, vn::naturalMinor, false },     // no accidentals
    { 4, vn::naturalMinor, false },     // E minor: F#
    { 0, vn::majorIonian, false },      // no accidentals
    { 5, vn::majorIonian, true },       // F major: Bb
    { 7, vn::majorIonian, false },      // G major: F#
    { 1, vn::majorIonian, true },       // Db major rather than C# with E# and B#
    { 8, vn::majorIonian, true },       // Ab major rather than G# with F##
    { 6, vn::majorIonian, false },      // six sharps or six flats: the root list's sharps
    { 10, vn::lydian, true },           // Bb Lydian
    { 11, vn::locrian, false },         // no accidentals
    { 7, vn::dorian, true },            // G Dorian: Bb
    { 7, vn::harmonicMinor, true },     // G minor's flats with F#
    { 2, vn::harmonicMinor, true },     // a tie: as D minor
    { 4, vn::harmonicMinor, false },    // E minor's F# with D#
    { 0, vn::minorPentatonic, true },   // a tie: as C minor
    { 9, vn::minorPentatonic, false },  // no accidentals
    { 2, vn::wholeTone, false },        // a tie: as D major
};
} // namespace

// A failure prints the key and scale names taken from keyNames and melodyScales.
TEST (MelodySpelling, FlatKeysTakeFlats)
{
    for (const auto& c : spellingCases)
        EXPECT_EQ (vn::spellsWithFlats (c.key, c.scale), c.flats)
            << vn::keyNames[(size_t) c.key] << " " << vn::melodyScales[(size_t) c.scale].name;
}

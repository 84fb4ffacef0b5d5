// Keys played into the processor: the held keys and the latch, the shift each mode takes from
// a key, and what the processor sends when keys arrive while it plays.
#include "MidiInput.h"
#include "PlaybackHarness.h"
#include "WellFormedNotes.h"
#include "SequencerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <tuple>

using tavro::MidiInputMode;

namespace
{

constexpr double rate = 48000.0;

// A key event that a test feeds to the processor in a block.
struct Key
{
    int sample;
    int note;
    bool down;
};

std::vector<SentNote> runWithKeys (PlaybackHarness& h, int numSamples, const std::vector<Key>& keys)
{
    h.midi.clear();
    for (const auto& k : keys)
        h.midi.addEvent (k.down ? juce::MidiMessage::noteOn (1, k.note, (juce::uint8) 100)
                                : juce::MidiMessage::noteOff (1, k.note, (juce::uint8) 0),
                         k.sample);
    return h.run (numSamples);
}

// Blocks of 512 samples from sample 0 to `numSamples`, each fed the keys that fall inside it;
// samples of the notes sent are counted from the first block.
std::vector<SentNote> playWithKeys (PlaybackHarness& h, int numSamples, const std::vector<Key>& keys)
{
    std::vector<SentNote> all;
    for (int start = 0; start < numSamples; start += 512)
    {
        std::vector<Key> inBlock;
        for (const auto& k : keys)
            if (k.sample >= start && k.sample < start + 512)
                inBlock.push_back ({ k.sample - start, k.note, k.down });

        for (const auto& n : runWithKeys (h, 512, inBlock))
            all.push_back ({ n.sample + start, n.channel, n.note, n.velocity, n.isNote });
        h.advanceHost (512);
    }
    return all;
}

void setMode (PlaybackHarness& h, MidiInputMode mode)
{
    h.setParameter (tavro::parameters::midiInput.id, (float) mode);
}

// Events at one sample come in a fixed order only by kind; this sorts the rest by pitch.
std::vector<SentNote> byTime (std::vector<SentNote> notes)
{
    std::sort (notes.begin(), notes.end(), [] (const SentNote& a, const SentNote& b)
    {
        return std::tie (a.sample, a.velocity, a.note) < std::tie (b.sample, b.velocity, b.note);
    });
    return notes;
}

// The first sample at or after a position, as the sequencer places its events.
int sampleAt (double beats, double bpm)
{
    return (int) std::ceil (beats / (bpm / (60.0 * rate)) - 1e-7);
}

} // namespace

TEST (HeldKeys, TheLatestKeyStillHeldSetsTheShiftAndTheLastOneStaysLatched)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, bool>> presses; // note, down
        int latched;
        bool anyHeld;
    };
    const Case cases[] = {
        { "nothing yet", {}, tavro::HeldKeys::noKey, false },
        { "one key", { { 57, true } }, 57, true },
        { "one key released stays latched", { { 57, true }, { 57, false } }, 57, false },
        { "a second key takes over", { { 57, true }, { 53, true } }, 53, true },
        { "releasing the latest goes back to the earlier key", { { 57, true }, { 53, true }, { 53, false } }, 57, true },
        { "releasing an earlier key changes nothing", { { 57, true }, { 53, true }, { 57, false } }, 53, true },
        { "back through the order of pressing", { { 45, true }, { 57, true }, { 53, true }, { 53, false }, { 57, false } }, 45, true },
        { "the last of three released", { { 45, true }, { 57, true }, { 53, true }, { 57, false }, { 45, false }, { 53, false } }, 53, false },
        { "pressing a held key again makes it the latest", { { 45, true }, { 57, true }, { 45, true }, { 45, false } }, 57, true },
        { "a key released twice", { { 45, true }, { 57, true }, { 57, false }, { 57, false } }, 45, true },
        { "a release of a key never pressed", { { 60, false } }, tavro::HeldKeys::noKey, false },
        { "the lowest and highest keys", { { 0, true }, { 127, true }, { 127, false } }, 0, true },
    };
    for (const auto& c : cases)
    {
        tavro::HeldKeys keys;
        for (const auto& [note, down] : c.presses)
            down ? keys.press (note) : keys.release (note);
        EXPECT_EQ (keys.latchedKey(), c.latched) << c.what;
        EXPECT_EQ (keys.anyHeld(), c.anyHeld) << c.what;
    }
}

TEST (HeldKeys, AllReleasedAtOnceKeepsTheLatch)
{
    tavro::HeldKeys keys;
    for (int note = 0; note < 128; ++note)
        keys.press (note);
    keys.releaseAll();
    EXPECT_FALSE (keys.anyHeld());
    EXPECT_EQ (keys.latchedKey(), 127);
    keys.press (3);
    EXPECT_EQ (keys.latchedKey(), 3);
    EXPECT_TRUE (keys.anyHeld());
}

// Whatever note numbers arrive, only 0..127 are keys, and the held keys never outgrow the
// keyboard: every key held, then 129 and more distinct values on top.
TEST (HeldKeys, NotesOutsideTheKeyboardAreNoKeys)
{
    const int32_t outside[] = { -1, 128, 129, 130, 131, 200, 255, 256, 1000, std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max() };
    for (const auto note : outside)
    {
        tavro::HeldKeys keys;
        keys.press (note);
        EXPECT_FALSE (keys.anyHeld()) << note;
        EXPECT_EQ (keys.latchedKey(), tavro::HeldKeys::noKey) << note;
        keys.press (60);
        keys.release (note);
        EXPECT_TRUE (keys.anyHeld()) << note;
        EXPECT_EQ (keys.latchedKey(), 60) << note;
    }

    tavro::HeldKeys keys;
    for (int note = 0; note < 128; ++note)
        keys.press (note);
    for (int note = 128; note < 512; ++note)
        keys.press (note);
    EXPECT_EQ (keys.latchedKey(), 127);
    for (int note = 0; note < 128; ++note)
        keys.release (note);
    EXPECT_FALSE (keys.anyHeld());
    EXPECT_EQ (keys.latchedKey(), 127);
}

TEST (MidiInputShift, TransposeIsTheKeyMinusTheRootInItsRegister)
{
    struct Case { int key, octave, inputKey, semitones; };
    const Case cases[] = {
        { 0, 0, 45, 9 },    // A2 over C2
        { 0, 1, 45, -3 },   // A2 over C3
        { 9, 0, 45, 0 },    // A2 over A2
        { 11, 2, 0, -71 },
        { 0, 0, 127, 91 },
    };
    for (const auto& c : cases)
    {
        vn::Melody phrase;
        phrase.key = c.key;
        phrase.octave = c.octave;
        for (const auto mode : { MidiInputMode::transpose, MidiInputMode::playWhileHeld })
            EXPECT_EQ (tavro::shiftForKey (mode, c.inputKey, phrase), (tavro::PitchShift { 0, c.semitones })) << c.inputKey;
        EXPECT_EQ (tavro::shiftForKey (MidiInputMode::off, c.inputKey, phrase), tavro::PitchShift {});
        EXPECT_EQ (tavro::shiftForKey (MidiInputMode::transpose, tavro::HeldKeys::noKey, phrase), tavro::PitchShift {});
    }
}

// Follow scale: the key's degree is that of the highest pitch of the phrase's scale at or
// below it, in any octave, so a key outside the scale takes the degree below.
TEST (MidiInputShift, FollowScaleTakesTheScaleDegreeAtOrBelowTheKeyInAllTwelveScales)
{
    for (int scale = 0; scale < 12; ++scale)
        for (int key = 0; key < 12; key += 5)
            for (int octave = 0; octave < 3; ++octave)
            {
                vn::Melody phrase;
                phrase.scale = scale;
                phrase.key = key;
                phrase.octave = octave;
                for (int inputKey = 0; inputKey < 128; ++inputKey)
                {
                    const int degrees = tavro::shiftForKey (MidiInputMode::followScale, inputKey, phrase).degrees;
                    ASSERT_LE (phrase.note (degrees), inputKey) << "scale " << scale << " key " << inputKey;
                    ASSERT_GT (phrase.note (degrees + 1), inputKey) << "scale " << scale << " key " << inputKey;
                    ASSERT_EQ (tavro::shiftForKey (MidiInputMode::followScale, inputKey, phrase).semitones, 0);
                }
            }
}

TEST (MidiInputShift, FollowScaleExamples)
{
    struct Case { int scale; int inputKey; int degrees; };
    const Case cases[] = {   // root C3 = 48
        { 0, 48, 0 },        // the root
        { 0, 50, 1 },        // D, in Natural minor
        { 0, 49, 0 },        // C#, outside: the degree below
        { 0, 52, 2 },        // E, outside Natural minor: down to Eb
        { 1, 52, 2 },        // E in Major
        { 0, 60, 7 },        // an octave up
        { 0, 47, -1 },       // B2, outside: down to Bb2
        { 0, 36, -7 },       // an octave down
        { 0, 35, -8 },       // B1 down to Bb1
        { 10, 57, 3 },       // A in Minor pentatonic: down to G
        { 10, 60, 5 },       // C4: the count of pentatonic degrees is five
        { 11, 57, 4 },       // A in Whole tone: down to G#
        { 9, 52, 2 },        // E in Phrygian dominant
        { 9, 51, 1 },        // Eb in Phrygian dominant: down to Db
    };
    for (const auto& c : cases)
    {
        vn::Melody phrase;
        phrase.scale = c.scale;
        EXPECT_EQ (tavro::shiftForKey (MidiInputMode::followScale, c.inputKey, phrase).degrees, c.degrees)
            << vn::melodyScales[(size_t) c.scale].name << " key " << c.inputKey;
    }
}

TEST (MidiInputShift, PitchesOutsideTheMidiRangeMoveByWholeOctaves)
{
    const std::pair<int, int> cases[] = {
        { 0, 0 }, { 127, 127 }, { 128, 116 }, { 139, 127 }, { 140, 116 }, { 151, 127 }, { 152, 116 },
        { -1, 11 }, { -12, 0 }, { -13, 11 }, { -24, 0 }, { 60, 60 },
    };
    for (const auto& [note, folded] : cases)
        EXPECT_EQ (tavro::foldIntoMidiRange (note), folded) << note;
}

TEST (MidiInputShift, ShiftedChordsWithoutShiftAreThePhrasesOwn)
{
    for (uint32_t seed = 1; seed < 40; ++seed)
    {
        vn::Melody phrase;
        phrase.seed = seed;
        phrase.scale = (int) seed % 12;
        phrase.harmony = (int) seed % 8;
        phrase.range = 1 + (int) seed % 3;
        phrase.key = (int) seed % 12;
        phrase.octave = (int) seed % 3;
        phrase.length = 64;
        phrase.generate (false);
        for (int step = 0; step < 64; ++step)
        {
            int count = 0, shiftedCount = 0;
            const auto notes = phrase.chord (step, count);
            EXPECT_EQ (tavro::shiftedChord (phrase, step, {}, shiftedCount), notes);
            EXPECT_EQ (shiftedCount, count);
        }
    }
}

TEST (MidiInputShift, ShiftedChordsStayInRangeWithoutDoubledVoices)
{
    auto phrase = phraseOf (16, "0 3 6");
    phrase.harmony = 1; // octaves
    phrase.octave = 2;

    struct Case { tavro::PitchShift shift; int step; std::vector<int> notes; };
    const Case cases[] = {
        { { 0, 10 }, 0, { 70, 82 } },
        { { 0, 60 }, 0, { 120 } },         // 132 folds onto 120
        { { 0, -65 }, 0, { 7 } },           // -5 folds onto 7
        { { 3, 0 }, 0, { 65, 77 } },        // three degrees of C major up: F
        { { -9, 0 }, 1, { 50, 62 } },       // F minus nine degrees: D, an octave and a third below
        { { 14, 50 }, 2, { 121 } },         // B two octaves up, then 50 semitones: 145 and 157 fold together
    };
    for (const auto& c : cases)
    {
        int count = 0;
        const auto notes = tavro::shiftedChord (phrase, c.step, c.shift, count);
        EXPECT_EQ (std::vector<int> (notes.begin(), notes.begin() + count), c.notes)
            << c.shift.degrees << " degrees, " << c.shift.semitones << " semitones";
    }
}

// ---------------------------------------------------------------------------------------------
// The processor with keys coming in.

TEST (MidiInputPlayback, OffPlaysExactlyAsWithoutInput)
{
    PlaybackHarness quiet, fed;
    for (auto* h : { &quiet, &fed })
    {
        h->usePhrase (busiestPhrase());
        h->host.report (0.0, 150.0, true);
    }

    for (int block = 0; block < 60; ++block)
    {
        const std::vector<Key> keys { { 3, 40 + block % 20, true }, { 200, 62, block % 3 == 0 }, { 511, 45, false } };
        EXPECT_EQ (runWithKeys (fed, 512, keys), quiet.run (512)) << block;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (fed.buffer.getSample (c, i), quiet.buffer.getSample (c, i)) << block;
        fed.advanceHost (512);
        quiet.advanceHost (512);
    }
    EXPECT_EQ (fed.processor.playbackStatus().inputKey, tavro::HeldKeys::noKey);
    EXPECT_EQ (fed.processor.playbackStatus().inputShift, 0);
}

// The shift takes effect at the first step onset at or after the key; notes that began before
// keep their pitch to their note-off, even when they slide over the boundary.
TEST (MidiInputPlayback, ANewShiftStartsAtTheNextStepBoundaryAtAnyTempo)
{
    auto phrase = phraseOf (16, "0s 2s 4s 1s 3s 5s 0s 2 4 1 3 5 0 2 4 1", 95);
    const auto degreeOf = [&phrase] (int note)
    {
        for (int d = 0; d < phrase.span(); ++d)
            if (phrase.note (d) == note)
                return d;
        throw std::logic_error ("not a note of the phrase");
    };

    struct Case
    {
        MidiInputMode mode;
        int key;
        std::function<int (int)> shifted;
    };
    const Case modes[] = {
        { MidiInputMode::transpose, 50, [] (int note) { return note + 2; } },
        { MidiInputMode::followScale, 50, [&] (int note) { return phrase.note (degreeOf (note) + 1); } },
        { MidiInputMode::followScale, 47, [&] (int note) { return phrase.note (degreeOf (note) - 1); } },
    };

    for (const double tempo : { 90.0, 128.0, 145.0, 174.0 })
        for (const double pressBeat : { 0.6, 1.25, 2.9 })
            for (const auto& m : modes)
            {
                SCOPED_TRACE (::testing::Message() << tempo << " BPM, key at quarter " << pressBeat << ", key " << m.key);
                const int pressSample = sampleAt (pressBeat, tempo);
                const int boundary = sampleAt (std::ceil (pressBeat * 4.0 - 1e-9) / 4.0, tempo);
                const int length = (sampleAt (8.0, tempo) / 512 + 1) * 512;

                tavro::Sequencer sequencer;
                const auto reference = playSpans (sequencer, phrase, 0.0, length, tempo / (60.0 * rate));
                std::map<int, bool> startedShifted;
                std::vector<SentNote> expected;
                for (const auto& e : reference)
                {
                    if (e.velocity > 0)
                        startedShifted[e.note] = e.sample >= boundary;
                    const int note = startedShifted[e.note] ? m.shifted (e.note) : e.note;
                    expected.push_back ({ (int) e.sample, 1, note, e.velocity, true });
                }

                PlaybackHarness h;
                h.usePhrase (phrase);
                setMode (h, m.mode);
                h.host.report (0.0, tempo, true);
                auto played = playWithKeys (h, length, { { pressSample, m.key, true }, { pressSample + 100, m.key, false } });

                EXPECT_EQ (byTime (played), byTime (expected));
                h.host.report (0.0, tempo, false);
                for (const auto& n : h.run (512))
                    played.push_back (n);
                EXPECT_TRUE (wellFormed (played));
            }
}

// A slide whose pitch the shifted next step strikes again ends where that step begins, so the
// new note is not cut by the old one's note-off.
TEST (MidiInputPlayback, AShiftOntoTheSlidingPitchEndsTheOldNoteAtTheNewOnset)
{
    PlaybackHarness h;
    h.usePhrase (phraseOf (16, "0s 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 50));
    setMode (h, MidiInputMode::transpose);
    h.host.report (0.0, 120.0, true);

    // Key G#2 (44) over C3: -4 semitones from step 1 on, so step 1's E3 (52) sounds as C3 (48).
    const auto played = playWithKeys (h, 12000, { { 10, 44, true } });
    const std::vector<SentNote> expected {
        { 0, 1, 48, 88, true }, { 6000, 1, 48, 0, true }, { 6000, 1, 48, 88, true }, { 9000, 1, 48, 0, true },
        { 12000, 1, 44, 88, true },
    };
    EXPECT_EQ (played, expected);
}

TEST (MidiInputPlayback, KeysInOrderReleasedAndLatched)
{
    PlaybackHarness h;
    h.usePhrase (phraseOf (16, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 50));
    setMode (h, MidiInputMode::transpose);
    h.host.report (0.0, 120.0, true); // a step every 6000 samples

    // Key events between the steps; the pitch of each step's note tells the shift in force.
    const std::vector<Key> keys {
        { 3000, 55, true },   // G3: +7 from step 1
        { 9000, 52, true },   // E3: +4 from step 2
        { 15000, 52, false }, // back to G3 from step 3
        { 21000, 55, false }, // nothing held: G3 stays latched at step 4
        { 27000, 43, true },  // G2: -5 from step 5
        { 33000, 43, false },
    };
    std::vector<int> pitches;
    for (const auto& n : playWithKeys (h, 6 * 6000 + 100, keys))
        if (n.velocity > 0)
            pitches.push_back (n.note);
    EXPECT_EQ (pitches, (std::vector<int> { 48, 55, 52, 55, 55, 43, 43 }));
    EXPECT_EQ (h.processor.playbackStatus().inputKey, 43);
    EXPECT_EQ (h.processor.playbackStatus().inputShift, -5);
}

TEST (MidiInputPlayback, PlayWhileHeldStartsAtTheFirstStepOnTheFirstKeyAndStopsOnTheLastRelease)
{
    auto phrase = phraseOf (16, "0 1 2 3 4 5 6 0 1 2 3 4 5 6 0 1", 50);
    phrase.tempo = 120;

    struct Case
    {
        const char* what;
        bool follow;
        bool hostReports;
        bool hostPlaying;
        double tempo;
    };
    const Case cases[] = {
        { "no host: the phrase's tempo", false, false, false, 120.0 },
        { "not following: the phrase's tempo", false, true, true, 120.0 },
        { "following a stopped host: its tempo", true, true, false, 128.0 },
        { "following a playing host: its tempo, from the key, not the host's position", true, true, true, 160.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlaybackHarness h;
        h.usePhrase (phrase);
        setMode (h, MidiInputMode::playWhileHeld);
        h.setParameter (tavro::parameters::follow.id, c.follow ? 1.0f : 0.0f);
        if (c.hostReports)
            h.host.report (5.3, c.follow ? c.tempo : 90.0, c.hostPlaying);

        const int step = sampleAt (0.25, c.tempo);
        const int firstPress = 1000, release = firstPress + 2 * step + 300, secondPress = release + 5000;
        const auto played = playWithKeys (h, secondPress + step + 100,
                                          { { firstPress, 48, true }, { firstPress + 10, 50, true }, { firstPress + 20, 48, false },
                                            { release, 50, false }, { secondPress, 47, true } });
        const int gate = sampleAt (0.125, c.tempo);
        const std::vector<SentNote> expected {
            { firstPress, 1, 48, 88, true },                     // step 1 at once, the first key's shift
            { firstPress + gate, 1, 48, 0, true },
            { firstPress + step, 1, 52, 88, true },              // D3 + 2 from the second step
            { firstPress + step + gate, 1, 52, 0, true },
            { firstPress + 2 * step, 1, 54, 88, true },
            { release, 1, 54, 0, true },                         // cut short by the last release
            { secondPress, 1, 47, 88, true },                    // step 1 again, B2: -1
            { secondPress + gate, 1, 47, 0, true },
            { secondPress + step, 1, 49, 88, true },
        };
        EXPECT_EQ (played, expected);
        EXPECT_TRUE (h.processor.playbackStatus().playing);
        EXPECT_EQ (h.processor.playbackStatus().tempo, c.tempo);
    }
}

// A host that prepares again (or sends all notes off) may never send the releases of the keys
// held before: Play while held stops, while the latched shift stays.
TEST (MidiInputPlayback, PreparingAgainOrAllNotesOffReleasesTheKeysAndKeepsTheLatch)
{
    for (const bool prepare : { true, false })
    {
        SCOPED_TRACE (prepare ? "prepareToPlay" : "all notes off");
        PlaybackHarness h;
        h.usePhrase (phraseOf (16, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 50));
        setMode (h, MidiInputMode::playWhileHeld);
        h.setParameter (tavro::parameters::follow.id, 0.0f);
        runWithKeys (h, 512, { { 0, 52, true } });
        EXPECT_TRUE (h.processor.playbackStatus().playing);

        if (prepare)
        {
            h.processor.prepareToPlay (rate, 512);
            runWithKeys (h, 512, {});
        }
        else
        {
            h.midi.clear();
            h.midi.addEvent (juce::MidiMessage::allNotesOff (3), 10);
            EXPECT_EQ (h.run (512), (std::vector<SentNote> { { 10, 1, 52, 0, true } }));
        }
        EXPECT_TRUE (runWithKeys (h, 512, {}).empty());
        EXPECT_FALSE (h.processor.playbackStatus().playing);
        EXPECT_EQ (h.processor.playbackStatus().inputKey, 52);
        EXPECT_EQ (h.processor.playbackStatus().inputShift, 4);
    }
}

TEST (MidiInputPlayback, ChangingTheModeEndsEverySoundingNote)
{
    struct Case { MidiInputMode from, to; bool restarts; };
    const Case cases[] = {
        { MidiInputMode::off, MidiInputMode::transpose, true },
        { MidiInputMode::transpose, MidiInputMode::followScale, true },
        { MidiInputMode::followScale, MidiInputMode::off, true },
        { MidiInputMode::transpose, MidiInputMode::playWhileHeld, false }, // no key held: silence
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << (int) c.from << " to " << (int) c.to);
        PlaybackHarness h;
        auto phrase = phraseOf (16, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 95);
        phrase.harmony = 4;
        h.usePhrase (phrase);
        setMode (h, c.from);
        h.host.report (0.0, 120.0, true);
        playWithKeys (h, 512 * 3, { { 100, 48, true }, { 200, 48, false } });

        setMode (h, c.to);
        const auto notes = runWithKeys (h, 512, {});
        const std::vector<SentNote> ended { { 0, 1, 48, 0, true }, { 0, 1, 52, 0, true }, { 0, 1, 55, 0, true } };
        ASSERT_GE (notes.size(), 3u);
        EXPECT_EQ (byTime ({ notes.begin(), notes.begin() + 3 }), ended);
        EXPECT_EQ (notes.size(), c.restarts ? 6u : 3u) << ::testing::PrintToString (notes);
    }
}

TEST (MidiInputPlayback, PitchesBeyondTheMidiRangeFoldBackByOctaves)
{
    auto phrase = phraseOf (16, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", 50);
    phrase.harmony = 5; // four voices up to three octaves and a seventh above the root
    phrase.octave = 2;
    phrase.key = 11;    // root B4 = 71

    std::set<int> expected;
    for (const int note : chordNotesOf (phrase))
    {
        int shifted = note + 56; // key 127 over the root 71
        while (shifted > 127)
            shifted -= 12;
        expected.insert (shifted);
    }

    PlaybackHarness h;
    h.usePhrase (phrase);
    setMode (h, MidiInputMode::transpose);
    h.host.report (0.0, 240.0, true);
    std::set<int> sent;
    for (const auto& n : playWithKeys (h, 48000, { { 0, 127, true } }))
        sent.insert (n.note);
    EXPECT_EQ (sent, expected);
}

TEST (MidiInputPlayback, TheLiveShiftIsPublishedAndTheInputNeverReachesTheOutput)
{
    struct Case { MidiInputMode mode; int key; int publishedKey; int shift; };
    const Case cases[] = {
        { MidiInputMode::off, 45, tavro::HeldKeys::noKey, 0 },
        { MidiInputMode::transpose, 45, 45, 9 },       // A2 over C2: "+9"
        { MidiInputMode::followScale, 45, 45, 5 },     // A in C major: the sixth degree
        { MidiInputMode::playWhileHeld, 33, 33, -3 },
    };
    for (const auto& c : cases)
    {
        PlaybackHarness h;
        auto phrase = phraseOf (16, "0 1 2 3", 50);
        phrase.octave = 0;
        h.usePhrase (phrase);
        setMode (h, c.mode);
        h.host.report (0.0, 120.0, true);

        // Keys come in at velocity 100, which the processor never sends.
        const auto sent = runWithKeys (h, 512, { { 5, c.key, true } });
        EXPECT_FALSE (sent.empty());
        for (const auto& n : sent)
            EXPECT_TRUE (n.channel == 1 && (n.velocity == 0 || n.velocity == 88 || n.velocity == 118)) << n;
        EXPECT_EQ (h.processor.playbackStatus().inputKey, c.publishedKey) << (int) c.mode;
        EXPECT_EQ (h.processor.playbackStatus().inputShift, c.shift) << (int) c.mode;
    }
}

// ---------------------------------------------------------------------------------------------
// Each note-on gets exactly its own note-off: tempo changes, keys and restarts in any order.

namespace
{

// The pitches of the notes sent, in order, a note-off written as the negative pitch.
std::vector<int> pitchesOf (const std::vector<SentNote>& notes)
{
    std::vector<int> pitches;
    for (const auto& n : notes)
        pitches.push_back (n.velocity > 0 ? n.note : -n.note);
    return pitches;
}

// Plays the phrase from its first step at the given sample in the way the mode starts it while
// the followed host stands still: a local PLAY, or the first key of Play while held.
std::vector<SentNote> startWithKeyHeld (PlaybackHarness& h, MidiInputMode mode, int key)
{
    if (mode != MidiInputMode::playWhileHeld)
        h.processor.requestTransport (TavroProcessor::TransportRequest::play);
    return runWithKeys (h, 1, { { 0, key, true } });
}

} // namespace

namespace
{

// Three bytes as a host hands them over, unchecked.
struct RawMessage
{
    int sample;
    uint8_t bytes[3];

    bool dataBytesValid() const { return bytes[1] < 0x80 && bytes[2] < 0x80; }
};

void feed (PlaybackHarness& h, const std::vector<RawMessage>& messages)
{
    h.midi.clear();
    for (const auto& m : messages)
        h.midi.addEvent (m.bytes, 3, m.sample);
}

std::vector<RawMessage> keysFromTo (int first, int last, uint8_t status, uint8_t value)
{
    std::vector<RawMessage> messages;
    for (int note = first; note <= last; ++note)
        messages.push_back ({ note % 500, { status, (uint8_t) note, value } });
    return messages;
}

std::vector<RawMessage> joined (std::initializer_list<std::vector<RawMessage>> parts)
{
    std::vector<RawMessage> all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

} // namespace

// A one-sample block strikes step 1; at a higher tempo the next block's first sample lies
// within one new sample of that same onset, where a new key asks for another shift. The
// onset was answered already: the new shift waits for the next one, and the note sounding
// keeps its pitch to its own note-off.
TEST (MidiInputPlayback, AnOnsetStruckBeforeATempoRiseKeepsItsPitchUnderAKeyPressedThere)
{
    for (const auto mode : { MidiInputMode::transpose, MidiInputMode::followScale, MidiInputMode::playWhileHeld })
    {
        SCOPED_TRACE ((int) mode);
        PlaybackHarness h;
        h.usePhrase (phraseOf (16, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 50));
        setMode (h, mode);
        h.host.report (0.0, 100.0, false);
        EXPECT_EQ (pitchesOf (startWithKeyHeld (h, mode, 48)), (std::vector<int> { 48 }));

        h.host.report (0.0, 130.0, false);
        auto played = runWithKeys (h, 512, { { 0, 50, true } });
        EXPECT_TRUE (played.empty()) << ::testing::PrintToString (played);
        const int step = sampleAt (0.25, 130.0);
        for (const auto& n : playWithKeys (h, 2 * step, {}))
            played.push_back (n);
        EXPECT_EQ (pitchesOf (played), (std::vector<int> { -48, 50, -50, 50 })) << "the new key's shift from step 2 on";
    }
}

// Blocks of mixed sizes, the tempo changing at every block and keys changing the shift at the
// first sample of a block and inside it, over a phrase with chords, slides and swing: every
// step's chord is struck once, each note ends within its longest length (a slide over the
// swing), and no note-off goes to a silent pitch nor a note-on to a sounding one.
TEST (MidiInputPlayback, EveryNoteOnGetsItsOwnNoteOffAcrossTempoChangesAndKeys)
{
    auto phrase = phraseOf (16, "0s 2 4s 1 3s 5 0 2s 4 1 3 5s 0 2 4s 1", 60, 60);
    phrase.harmony = vn::diatonicTriads;
    constexpr int voices = 3;
    const double longestNote = phrase.stepStart (2) - phrase.stepStart (0) + vn::slideOverlapQuarterNotes;

    enum class Start { hostPlays, localPlay, firstKey };
    struct Case
    {
        const char* what;
        MidiInputMode mode;
        Start start;
        std::vector<int> blockSizes;
        std::vector<double> tempi; // one per block, repeated
        int keyEvery;              // blocks between key changes
    };
    const Case cases[] = {
        { "rise after single samples", MidiInputMode::transpose, Start::localPlay, { 1, 1, 512 }, { 100.0, 130.0 }, 1 },
        { "fall after single samples", MidiInputMode::transpose, Start::localPlay, { 1, 1, 512 }, { 130.0, 100.0 }, 1 },
        { "steep changes, short blocks", MidiInputMode::transpose, Start::localPlay, { 7, 1, 64, 3 }, { 20.0, 400.0, 97.0 }, 2 },
        { "follow scale under a playing host", MidiInputMode::followScale, Start::hostPlays, { 1, 2, 480, 1 }, { 100.0, 130.0, 61.0 }, 1 },
        { "host playing, long blocks", MidiInputMode::transpose, Start::hostPlays, { 512, 333, 1 }, { 240.0, 90.0 }, 3 },
        { "play while held", MidiInputMode::playWhileHeld, Start::firstKey, { 1, 5, 512 }, { 100.0, 130.0, 400.0 }, 1 },
        { "play while held, short blocks", MidiInputMode::playWhileHeld, Start::firstKey, { 3, 1 }, { 300.0, 40.0 }, 4 },
    };
    const int keys[] = { 48, 50, 45, 53, 47, 55 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlaybackHarness h;
        h.usePhrase (phrase);
        setMode (h, c.mode);
        const bool hostPlays = c.start == Start::hostPlays;
        if (c.start == Start::localPlay)
            h.processor.requestTransport (TavroProcessor::TransportRequest::play);

        std::vector<SentNote> played;
        std::vector<double> beatOf; // of each note sent
        double beat = 0.0;
        double lastSample = 0.0; // an onset sounds at the first sample at or after it
        int key = keys[0];
        for (int block = 0; beat < 3 * phrase.quarterNotes(); ++block)
        {
            const int size = c.blockSizes[(size_t) block % c.blockSizes.size()];
            const double tempo = c.tempi[(size_t) block % c.tempi.size()];
            const double beatsPerSample = tempo / (60.0 * rate);
            h.host.report (beat, tempo, hostPlays);

            std::vector<Key> changes;
            if (block == 0)
                changes.push_back ({ 0, key, true });
            else if (block % c.keyEvery == 0)
            {
                const int next = keys[(size_t) (block / c.keyEvery) % std::size (keys)];
                const int at = block % 2 == 0 ? 0 : (block * 7) % size;
                changes.push_back ({ at, next, true }); // pressed before the old one goes: always one held
                changes.push_back ({ at, key, false });
                key = next;
            }
            for (const auto& n : runWithKeys (h, size, changes))
            {
                played.push_back (n);
                beatOf.push_back (beat + n.sample * beatsPerSample);
            }
            beat += size * beatsPerSample;
            lastSample = beat - beatsPerSample;
        }
        const double end = beat;
        h.host.report (beat, 120.0, false);
        h.processor.requestTransport (TavroProcessor::TransportRequest::stop);
        for (const auto& n : runWithKeys (h, 16, { { 0, key, false } }))
        {
            played.push_back (n);
            beatOf.push_back (end);
        }

        ASSERT_TRUE (wellFormed (played));
        std::map<int, double> struckAt;
        int ons = 0;
        for (size_t i = 0; i < played.size(); ++i)
        {
            const auto& n = played[i];
            if (n.velocity > 0)
            {
                struckAt[n.note] = beatOf[i];
                ++ons;
            }
            else
                EXPECT_LE (beatOf[i] - struckAt[n.note], longestNote + 1e-9) << "note " << n << " held too long";
        }

        int onsets = 0;
        for (int repetition = 0; repetition * phrase.quarterNotes() <= lastSample; ++repetition)
            for (int step = 0; step < phrase.length; ++step)
                onsets += repetition * phrase.quarterNotes() + phrase.stepStart (step) <= lastSample ? 1 : 0;
        EXPECT_EQ (ons, onsets * voices) << "each step's chord struck once";
    }
}

// ---------------------------------------------------------------------------------------------
// Play while held: the keys are the transport.

TEST (MidiInputPlayback, PlayWhileHeldStartsAtTheFirstStepWheneverTheModeStartsWithAKeyHeld)
{
    const auto phrase = phraseOf (16, "0 1 2 3 4 5 6 0 1 2 3 4 5 6 0 1", 50);
    for (const auto other : { MidiInputMode::off, MidiInputMode::transpose, MidiInputMode::followScale })
        for (const int otherBlocks : { 1, 3 })
        {
            SCOPED_TRACE (::testing::Message() << "mode " << (int) other << " for " << otherBlocks << " blocks");
            PlaybackHarness h;
            h.usePhrase (phrase);
            h.setParameter (tavro::parameters::follow.id, 0.0f);
            setMode (h, MidiInputMode::playWhileHeld);
            playWithKeys (h, 512 * 30, { { 0, 48, true } }); // into the third step

            setMode (h, other);
            playWithKeys (h, 512 * otherBlocks, {});
            setMode (h, MidiInputMode::playWhileHeld);
            const auto played = byTime (runWithKeys (h, 512, {}));
            ASSERT_FALSE (played.empty());
            EXPECT_EQ (played.back(), (SentNote { 0, 1, 48, vn::plainVelocity, true })) << ::testing::PrintToString (played);
            EXPECT_EQ (h.processor.playbackStatus().phrasePosition, 0.0);
        }
}

// The phrase held down plays on through a host's start or stop, a change of following and the
// editor's PLAY and STOP exactly as it plays without them: nothing struck again mid-note.
TEST (MidiInputPlayback, PlayWhileHeldPlaysOnThroughTransportChanges)
{
    using Request = TavroProcessor::TransportRequest;
    struct Setting
    {
        bool follow;
        bool hostPlaying;
        Request request;
    };
    struct Case
    {
        const char* what;
        Setting before, after;
    };
    const Case cases[] = {
        { "the host starts", { true, false, Request::none }, { true, true, Request::none } },
        { "the host stops", { true, true, Request::none }, { true, false, Request::none } },
        { "following ends", { true, false, Request::none }, { false, false, Request::none } },
        { "following begins", { false, true, Request::none }, { true, true, Request::none } },
        { "PLAY", { true, false, Request::none }, { true, false, Request::play } },
        { "STOP", { false, false, Request::none }, { false, false, Request::stop } },
    };
    constexpr double tempo = 120.0; // the host's and the phrase's
    auto phrase = phraseOf (16, "0 1 2 3 4 5 6 0 1 2 3 4 5 6 0 1", 95);
    phrase.tempo = (int) tempo;
    const std::vector<Key> keys { { 100, 48, true }, { 8000, 50, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlaybackHarness changed, steady;
        for (auto* h : { &changed, &steady })
        {
            h->usePhrase (phrase);
            setMode (*h, MidiInputMode::playWhileHeld);
            h->setParameter (tavro::parameters::follow.id, c.before.follow ? 1.0f : 0.0f);
            h->host.report (3.3, tempo, c.before.hostPlaying);
        }
        auto expected = playWithKeys (steady, 512 * 20, keys);
        auto played = playWithKeys (changed, 512 * 20, keys);
        ASSERT_EQ (played, expected);

        changed.setParameter (tavro::parameters::follow.id, c.after.follow ? 1.0f : 0.0f);
        changed.host.report (7.1, tempo, c.after.hostPlaying);
        changed.processor.requestTransport (c.after.request);
        for (const auto& n : playWithKeys (changed, 512 * 20, {}))
            played.push_back ({ n.sample + 512 * 20, n.channel, n.note, n.velocity, n.isNote });
        for (const auto& n : playWithKeys (steady, 512 * 20, {}))
            expected.push_back ({ n.sample + 512 * 20, n.channel, n.note, n.velocity, n.isNote });
        EXPECT_EQ (played, expected);
    }
}

// PLAY in Play while held, or a local play under way when the mode begins, leaves nothing waiting
// to start: once the mode is Off again the phrase stays silent until the next PLAY.
TEST (MidiInputPlayback, NothingLeftArmedToPlayWhenPlayWhileHeldEnds)
{
    using Request = TavroProcessor::TransportRequest;
    struct Case
    {
        const char* what;
        Request beforeMode, inMode;
    };
    const Case cases[] = {
        { "PLAY pressed in Play while held", Request::none, Request::play },
        { "playing when Play while held began", Request::play, Request::none },
    };
    const auto phrase = phraseOf (16, "0 1 2 3 4 5 6 0 1 2 3 4 5 6 0 1", 95);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlaybackHarness h;
        h.usePhrase (phrase);
        h.setParameter (tavro::parameters::follow.id, 0.0f);
        h.processor.requestTransport (c.beforeMode);
        playWithKeys (h, 512 * 4, {});

        setMode (h, MidiInputMode::playWhileHeld);
        h.processor.requestTransport (c.inMode);
        playWithKeys (h, 512 * 4, {});
        EXPECT_FALSE (h.processor.playbackStatus().playing);
        h.processor.requestTransport (c.inMode);
        EXPECT_TRUE (playWithKeys (h, 512 * 4, {}).empty());

        setMode (h, MidiInputMode::off);
        EXPECT_TRUE (playWithKeys (h, 512 * 40, {}).empty());
        EXPECT_FALSE (h.processor.playbackStatus().playing);

        h.processor.requestTransport (Request::play);
        EXPECT_FALSE (playWithKeys (h, 512 * 40, {}).empty()) << "PLAY plays again";
    }
}

// Key messages whose data bytes are 128 or more are not MIDI: in every mode the processor plays,
// sends and publishes exactly what it does without them, even with every real key held and more
// than 128 such values on top.
TEST (MidiInputPlayback, KeyMessagesWithBytesOf128AndAboveAreDroppedInEveryMode)
{
    struct Case { const char* what; std::vector<RawMessage> messages; };
    const Case cases[] = {
        { "note-ons of 128..255", keysFromTo (128, 255, 0x90, 100) },
        { "every key held, then 128..255", joined ({ keysFromTo (0, 127, 0x90, 100), keysFromTo (128, 255, 0x90, 100) }) },
        { "note-offs of 128..255 over a held key",
          joined ({ { { 0, { 0x90, 50, 100 } } }, keysFromTo (128, 255, 0x80, 0), keysFromTo (178, 178, 0x90, 0) }) },
        { "velocities of 128 and above", { { 3, { 0x93, 50, 128 } }, { 9, { 0x90, 52, 255 } }, { 20, { 0x80, 50, 200 } } } },
        { "all notes off with a value of 128", { { 0, { 0x90, 50, 100 } }, { 100, { 0xB0, 123, 128 } } } },
    };
    for (const auto mode : { MidiInputMode::off, MidiInputMode::transpose, MidiInputMode::followScale, MidiInputMode::playWhileHeld })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << c.what << ", mode " << (int) mode);
            std::vector<RawMessage> valid;
            std::copy_if (c.messages.begin(), c.messages.end(), std::back_inserter (valid),
                          [] (const RawMessage& m) { return m.dataBytesValid(); });

            PlaybackHarness fed, reference;
            for (auto* h : { &fed, &reference })
            {
                h->usePhrase (busiestPhrase());
                setMode (*h, mode);
                h->host.report (0.0, 150.0, true);
            }
            for (int block = 0; block < 8; ++block)
            {
                feed (fed, block == 1 ? c.messages : std::vector<RawMessage> {});
                feed (reference, block == 1 ? valid : std::vector<RawMessage> {});
                ASSERT_EQ (fed.run (512), reference.run (512)) << block;
                EXPECT_EQ (fed.processor.playbackStatus().inputKey, reference.processor.playbackStatus().inputKey) << block;
                EXPECT_EQ (fed.processor.playbackStatus().inputShift, reference.processor.playbackStatus().inputShift) << block;
                EXPECT_EQ (fed.processor.playbackStatus().playing, reference.processor.playbackStatus().playing) << block;
                fed.advanceHost (512);
                reference.advanceHost (512);
            }
        }
}

// A host may place a key outside the block it came with: it counts at the block's nearest
// sample, so that a release late by a few samples still stops Play while held.
TEST (MidiInputPlayback, AKeyOutsideItsBlockCountsAtTheBlocksNearestSample)
{
    PlaybackHarness h;
    h.usePhrase (phraseOf (16, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", 50));
    setMode (h, MidiInputMode::playWhileHeld);
    h.setParameter (tavro::parameters::follow.id, 0.0f);

    feed (h, { { -40, { 0x90, 52, 100 } } });
    h.run (512);
    EXPECT_TRUE (h.processor.playbackStatus().playing);
    EXPECT_EQ (h.processor.playbackStatus().inputKey, 52);

    feed (h, { { 512 + 7, { 0x80, 52, 0 } } });
    const auto sent = h.run (512);
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.back().sample, 511);
    EXPECT_EQ (sent.back().velocity, 0);
    feed (h, {});
    EXPECT_TRUE (h.run (512).empty());
    EXPECT_FALSE (h.processor.playbackStatus().playing);
}

// A message too large for the framework's MIDI buffer, stored before a key, leaves the buffer's
// walk broken (its 16-bit step wraps) wherever the host's wrapper let it in: the processor reads
// what it can and never past the buffer. A message of the largest size it holds is read past.
TEST (MidiInputPlayback, KeysAfterALongSystemExclusiveMessage)
{
    struct Case { int size; bool keyTaken; };
    for (const auto c : { Case { 65529, true }, Case { 65531, false }, Case { 65535, false } })
    {
        SCOPED_TRACE (c.size);
        PlaybackHarness h;
        setMode (h, MidiInputMode::transpose);
        std::vector<uint8_t> sysex ((size_t) c.size, 0x7F);
        sysex.front() = 0xF0;
        sysex.back() = 0xF7;

        h.midi.clear();
        h.midi.addEvent (sysex.data(), c.size, 0);
        h.midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), 1);
        h.run (512);
        EXPECT_EQ (h.processor.playbackStatus().inputKey, c.keyTaken ? 50 : tavro::HeldKeys::noKey);
    }
}

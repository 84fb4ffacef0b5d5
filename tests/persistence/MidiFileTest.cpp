// Every file written here is read back by mido through dump_midi.py, a reader that shares no
// code with the writer.
#include "MelodyMidi.h"
#include "MidiReadBack.h"
#include "PersistenceSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace
{


// A one-bar phrase in C natural minor, Mid register, one voice, from steps written as degree
// plus r (rest), a (accent), s (slide); steps not given are rests. Degrees 0, 2, 4 are the
// MIDI notes 48, 51, 55.
vn::Melody phrase (const char* steps, int swing = 0, int gate = 65, vn::HarmonyMode harmony = vn::monoAcid)
{
    // The phrase is always one bar of 16 steps, with these swing, gate and harmony settings. Tempo
    // is left at the Melody's default.
    vn::Melody m;
    m.length = 16;
    m.swing = swing;
    m.gate = gate;
    m.harmony = harmony;
    // Every step starts as a rest, so any step past the last given word stays silent. An empty
    // string gives a phrase that is all rests.
    for (auto& s : m.steps)
        s.rest = true;

    std::istringstream words (steps);
    size_t k = 0;
    // k counts the words, and word k fills step k. The seventeen-word case in NoteTiming writes
    // step 16, which lies past the 16-step length.
    for (std::string word; words >> word; ++k)
    {
        auto& s = m.steps[k];
        // std::stoi reads only the leading digits, so "4a" gives degree 4 and "0r" gives degree 0.
        // A word without a leading number throws.
        s.degree = std::stoi (word);
        // A rest keeps its parsed degree, so "0r" is a silent step whose degree is still 0.
        s.rest = word.find ('r') != std::string::npos;
        s.accent = word.find ('a') != std::string::npos;
        s.slide = word.find ('s') != std::string::npos;
    }
    return m;
}

// These are the lines dump_midi.py prints at the head of each file: the file line, then tempo,
// time signature and track name at tick 0. The tempo value is passed in because it depends on the
// phrase's tempo.
std::vector<std::string> metaEvents (int tempoMicroseconds)
{
    return { "file 0 960 1", "0 set_tempo " + std::to_string (tempoMicroseconds), "0 time_signature 4 4 1 96",
             "0 track_name Varnel / generated melody" };
}

// The default 413793 is 60000000 / 145 with the fraction dropped, as the first case of
// TempoIsTruncatedAndTheTrackEndsAfterThePhrase expects. endTick is 240 ticks per step times the
// length, so 3840 for 16 steps.
std::vector<std::string> withMeta (std::vector<std::string> notes, int endTick, int tempoMicroseconds = 413793)
{
    auto lines = metaEvents (tempoMicroseconds);
    lines.insert (lines.end(), notes.begin(), notes.end());
    lines.push_back (std::to_string (endTick) + " end_of_track");
    return lines;
}

struct MidiFileTest : ScratchFolder
{
    // Each call writes to the same scratch file, so every case overwrites the last. EXPECT rather
    // than ASSERT lets readBack still run and report what the file holds.
    std::vector<std::string> written (const vn::Melody& m)
    {
        const auto f = file ("phrase.mid");
        EXPECT_TRUE (vn::writeMelodyMidi (m, f));
        return readBack ({ f });
    }
};

} // namespace

TEST_F (MidiFileTest, HeaderBytes)
{
    const auto f = file ("header.mid");
    // This checks the raw header without mido, so the header bytes are pinned even where a reader
    // would accept other values.
    ASSERT_TRUE (vn::writeMelodyMidi (variedPhrase (1), f));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    // The first 14 bytes must equal this fixed table exactly.
    EXPECT_EQ (std::vector<uint8_t> (b, b + 14),
               (std::vector<uint8_t> { 0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0 }));
}

// Rests only: the three events at tick 0 and the end of the track after the phrase.
TEST_F (MidiFileTest, TempoIsTruncatedAndTheTrackEndsAfterThePhrase)
{
    // Each case pairs a tempo with the expected microseconds per quarter note, a length in steps,
    // and an end tick of 240 times that length. For example, 32 steps give 7680.
    struct Case { int tempo, microseconds, length, end; };
    const Case cases[] = {
        { 145, 413793, 32, 7680 },  // 413793.1...
        { 240, 250000, 16, 3840 },
        { 40, 1500000, 64, 15360 },
        { 41, 1463414, 16, 3840 },  // 1463414.6...: dropped, not rounded
        { 119, 504201, 64, 15360 }, // 504201.6...
    };
    for (const auto& c : cases)
    {
        // An all-rest phrase, so the file holds only the meta events and end_of_track. Any note
        // line would make the comparison fail.
        auto m = phrase ("");
        m.tempo = c.tempo;
        m.length = c.length;
        EXPECT_EQ (written (m), withMeta ({}, c.end, c.microseconds)) << c.tempo;
    }
}

TEST_F (MidiFileTest, NoteTiming)
{
    // Each case lists only the note lines. withMeta adds the meta events and the end at 3840,
    // because every phrase here is 16 steps long.
    struct Case { const char* what; vn::Melody melody; std::vector<std::string> notes; };
    const Case cases[] = {
        { "swing 0, gate 65: steps on multiples of 240, 156 ticks long, accents louder",
          phrase ("0 2 4a"),
          { "0 note_on 1 48 88", "156 note_off 1 48 0", "240 note_on 1 51 88", "396 note_off 1 51 0",
            "480 note_on 1 55 118", "636 note_off 1 55 0" } },
        { "swing 50: odd steps 120 late and cut at the next onset",
          phrase ("0 2 4 2", 50),
          { "0 note_on 1 48 88", "156 note_off 1 48 0", "360 note_on 1 51 88", "480 note_off 1 51 0",
            "480 note_on 1 55 88", "636 note_off 1 55 0", "840 note_on 1 51 88", "960 note_off 1 51 0" } },
        { "swing 1: odd steps 2 late (2.4 rounded)",
          phrase ("0 0", 1),
          { "0 note_on 1 48 88", "156 note_off 1 48 0", "242 note_on 1 48 88", "398 note_off 1 48 0" } },
        { "swing 4: odd steps 10 late (9.6 rounded to the nearest tick)",
          phrase ("0 0", 4),
          { "0 note_on 1 48 88", "156 note_off 1 48 0", "250 note_on 1 48 88", "406 note_off 1 48 0" } },
        { "swing 60, gate 95: odd step 144 late, 96 ticks long",
          phrase ("0 2 4", 60, 95),
          { "0 note_on 1 48 88", "228 note_off 1 48 0", "384 note_on 1 51 88", "480 note_off 1 51 0",
            "480 note_on 1 55 88", "708 note_off 1 55 0" } },
        { "slide into another pitch overlaps by 12 ticks",
          phrase ("0s 2"),
          { "0 note_on 1 48 88", "240 note_on 1 51 88", "252 note_off 1 48 0", "396 note_off 1 51 0" } },
        { "slide into the same pitch ends at the next onset, before the next note-on",
          phrase ("0s 0"),
          { "0 note_on 1 48 88", "240 note_off 1 48 0", "240 note_on 1 48 88", "396 note_off 1 48 0" } },
        { "slide into a rest follows the gate",
          phrase ("0s 2r 4"),
          { "0 note_on 1 48 88", "156 note_off 1 48 0", "480 note_on 1 55 88", "636 note_off 1 55 0" } },
        { "slide on the last step follows the gate, whatever the hidden step holds",
          phrase ("0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0s 0"),
          { "3600 note_on 1 48 88", "3756 note_off 1 48 0" } },
        { "octaves: both voices with the step's velocity",
          phrase ("0a", 0, 65, vn::octaves),
          { "0 note_on 1 48 118", "0 note_on 1 60 118", "156 note_off 1 48 0", "156 note_off 1 60 0" } },
        { "thirds sliding on: only the recurring pitch ends at the next onset",
          phrase ("0s 2a", 0, 65, vn::scaleThirds),
          { "0 note_on 1 48 88", "0 note_on 1 51 88", "240 note_off 1 51 0", "240 note_on 1 51 118",
            "240 note_on 1 55 118", "252 note_off 1 48 0", "396 note_off 1 51 0", "396 note_off 1 55 0" } },
    };
    // Worked numbers: with gate 65, a note lasts 240 * 65 / 100 = 156 ticks. With swing 50, odd
    // steps are 2.4 * 50 = 120 ticks late.
    for (const auto& c : cases)
        EXPECT_EQ (written (c.melody), withMeta (c.notes, 3840)) << c.what;
}

// Over many phrases and settings: each sounding step's chord starts at its swung onset with
// its velocity on channel 1, and each note ends after it starts and no later than the phrase.
TEST_F (MidiFileTest, ManyPhrasesFollowTheTimingRules)
{
    // Eighty files go through one readBack call, which runs the Python reader once instead of
    // eighty times.
    constexpr int count = 80;
    juce::Array<juce::File> files;
    for (int n = 0; n < count; ++n)
    {
        files.add (file (("p" + std::to_string (n) + ".mid").c_str()));
        ASSERT_TRUE (vn::writeMelodyMidi (variedPhrase (n), files.getLast())) << n;
    }

    // The lines come back file after file. Each file starts with its "file" line, which the meta
    // comparison below consumes.
    const auto lines = readBack (files);
    // at is a cursor into lines and is shared across iterations. Each phrase's loop leaves it on
    // the next file's first line.
    size_t at = 0;
    for (int n = 0; n < count; ++n)
    {
        const auto m = variedPhrase (n);
        // Tempo is 60000000 / tempo in integer division, which truncates. For tempo 119 that is
        // 504201.
        const auto meta = metaEvents (60000000 / m.tempo);
        // ASSERT stops before the slice below would read past the end of lines.
        ASSERT_LE (at + meta.size(), lines.size());
        EXPECT_EQ (std::vector<std::string> (lines.begin() + (long) at, lines.begin() + (long) (at + meta.size())), meta) << n;
        at += meta.size();

        // Swing delay in ticks, rounded to nearest. Swing 4 gives 9.6, which rounds to 10; swing
        // 50 gives 120.
        const int swingTicks = (int) std::lround (2.4 * m.swing);
        std::map<int, std::multiset<int>> expectedOn, seenOn;
        std::map<int, int> velocityAt;
        for (int j = 0; j < m.length; ++j)
        {
            int voices = 0;
            // chain fills its array and sets voices to the number of valid entries. Only the first
            // voices entries are used.
            const auto notes = m.chord (j, voices);
            // Zero voices marks a silent step, such as a rest. It gets no expected onset.
            if (voices == 0)
                continue;
            // Step j starts at 240 * j, and odd steps add the swing delay. For example, j = 3 with
            // swing 50 gives 720 + 120 = 840.
            const int on = 240 * j + (j % 2 == 1 ? swingTicks : 0);
            expectedOn[on].insert (notes.begin(), notes.begin() + voices);
            // Every voice of a chord shares the step's velocity, keyed by onset tick.
            velocityAt[on] = m.steps[(size_t) j].accent ? vn::accentVelocity : vn::plainVelocity;
        }

        // For each pitch, this keeps its open note-on ticks in order. Each note-off closes the
        // oldest one.
        std::map<int, std::vector<int>> sounding;
        // The loop stops at the next file's "file" line without consuming it, so the next phrase's
        // meta check starts there.
        for (; at < lines.size() && lines[at].rfind ("file", 0) != 0; ++at)
        {
            std::istringstream event (lines[at]);
            int tick = 0, channel = 0, note = 0, velocity = 0;
            std::string type;
            event >> tick >> type;
            if (type == "end_of_track")
            {
                // The track must end exactly at the phrase's length, 240 ticks per step.
                EXPECT_EQ (tick, 240 * m.length) << n;
                continue;
            }
            // Only note events may follow the meta lines. Anything else would leave channel, note
            // and velocity unread, so the test stops.
            ASSERT_TRUE (type == "note_on" || type == "note_off") << lines[at];
            event >> channel >> note >> velocity;
            EXPECT_EQ (channel, vn::midiChannel) << lines[at];
            EXPECT_LE (tick, 240 * m.length) << lines[at];
            if (type == "note_on")
            {
                seenOn[tick].insert (note);
                // operator[] yields 0 for a tick with no expected onset, so a note-on at an
                // unexpected tick fails here, as well as in the onset comparison.
                EXPECT_EQ (velocity, velocityAt[tick]) << n << ": " << lines[at];
                sounding[note].push_back (tick);
            }
            else
            {
                EXPECT_EQ (velocity, 0) << lines[at];
                ASSERT_FALSE (sounding[note].empty()) << n << ": " << lines[at];
                // Strictly greater, so a note-off at the tick of its own note-on fails.
                EXPECT_GT (tick, sounding[note].front()) << n << ": " << lines[at];
                sounding[note].erase (sounding[note].begin());
            }
        }
        // The multisets compare pitches at each onset, duplicates included. A missing or doubled
        // voice fails.
        EXPECT_EQ (seenOn, expectedOn) << n;
        // Any tick still listed belongs to a note-on that never got a note-off.
        for (const auto& [note, starts] : sounding)
            EXPECT_TRUE (starts.empty()) << n << ": note " << note << " never ends";
    }
    // All lines are consumed, so the reader printed nothing beyond the 80 files.
    EXPECT_EQ (at, lines.size());
}

TEST_F (MidiFileTest, InvalidPhraseWritesNothing)
{
    auto invalid = variedPhrase (2);
    // Tempo 241 is rejected, while 240 is written in
    // TempoIsTruncatedAndTheTrackEndsAfterThePhrase.
    invalid.tempo = 241;

    // The invalid phrase is tried against a path that does not exist yet. No file may appear
    // there.
    EXPECT_FALSE (vn::writeMelodyMidi (invalid, file ("new.mid")));
    const auto existing = file ("existing.mid");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    EXPECT_FALSE (vn::writeMelodyMidi (invalid, existing));
    // A refused write leaves an existing file's contents as they were.
    EXPECT_EQ (existing.loadFileAsString(), "old");
    // The folder holds only existing.mid, so neither new.mid nor any other file was created.
    EXPECT_EQ (contents(), juce::StringArray ("existing.mid"));
}

TEST_F (MidiFileTest, ReplacesAnExistingFile)
{
    const auto existing = file ("existing.mid");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    ASSERT_TRUE (vn::writeMelodyMidi (phrase ("0"), existing));
    EXPECT_EQ (readBack ({ existing }), withMeta ({ "0 note_on 1 48 88", "156 note_off 1 48 0" }, 3840));
    // After the replace, the folder still holds just one file under the same name.
    EXPECT_EQ (contents(), juce::StringArray ("existing.mid"));
}

TEST_F (MidiFileTest, FailedWritesLeaveWhatWasThere)
{
    // All 16 steps sound.
    const auto many = phrase ("0 2 4 2 0 2 4 2 0 2 4 2 0 2 4 2");
    expectFailedWritesLeaveWhatWasThere ([&many] (const juce::File& f) { return vn::writeMelodyMidi (many, f); }, ".mid");
}

namespace
{

// A bank holding `patterns` from A on, with the chain `chain` of { pattern, repeats }.
vn::PatternBank chainBank (std::vector<vn::Melody> patterns, std::vector<vn::ChainEntry> chain)
{
    // Patterns fill slots 0, 1, 2 and so on, in order, and each is marked filled. Any slot past
    // the given list stays unfilled.
    vn::PatternBank bank;
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        bank.patterns[i] = patterns[i];
        bank.filled[i] = true;
    }
    for (const auto& entry : chain)
        bank.chain[(size_t) bank.chainLength++] = entry;
    return bank;
}

vn::Melody withLength (vn::Melody m, int length)
{
    m.length = length;
    return m;
}

vn::Melody withTempo (vn::Melody m, int tempo)
{
    m.tempo = tempo;
    return m;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock bytes;
    // A failed load is reported and returns an empty block, so the byte comparison that follows
    // still runs and fails.
    EXPECT_TRUE (f.loadFileAsData (bytes)) << f.getFullPathName();
    return bytes;
}

// A sounding note read back: from note-on to note-off, in ticks.
struct Note
{
    int on, off, pitch, velocity;

    // The comparison is lexicographic, starting with the on tick. Sorted notes therefore run in
    // time order, and two notes at one tick are ordered by off, then pitch, then velocity.
    bool operator< (const Note& o) const
    {
        return std::tie (on, off, pitch, velocity) < std::tie (o.on, o.off, o.pitch, o.velocity);
    }
    // Equality is defined through <, so two notes are equal when all four fields match.
    bool operator== (const Note& o) const { return ! (*this < o) && ! (o < *this); }
};

std::ostream& operator<< (std::ostream& out, const Note& n)
{
    return out << "note " << n.pitch << " " << n.on << ".." << n.off << " velocity " << n.velocity;
}

// One file's notes from dump_midi.py's lines, starting at `at` and leaving it at the next file.
// A note-on of a sounding pitch, a note-off of a silent one and a note left sounding are faults.
struct FileNotes
{
    int tempoMicroseconds = 0;
    int endTick = -1;
    std::vector<Note> notes;
};

FileNotes readNotes (const std::vector<std::string>& lines, size_t& at)
{
    FileNotes file;
    // This consumes the file's header line. at.at() throws if the cursor is already past the end.
    EXPECT_EQ (lines.at (at++), "file 0 960 1");
    // Keyed by pitch, so at most one note per pitch can be open at a time. A second note-on of
    // that pitch is reported above, then replaces the first.
    std::map<int, Note> sounding;
    for (; at < lines.size() && lines[at].rfind ("file", 0) != 0; ++at)
    {
        std::istringstream event (lines[at]);
        int tick = 0, channel = 0, pitch = 0, velocity = 0;
        std::string type;
        event >> tick >> type;
        if (type == "set_tempo")
            event >> file.tempoMicroseconds;
        else if (type == "end_of_track")
            file.endTick = tick;
        else if (type == "note_on")
        {
            event >> channel >> pitch >> velocity;
            EXPECT_EQ (sounding.count (pitch), 0u) << "struck while sounding: " << lines[at];
            // off stays -1 until the matching note-off arrives.
            sounding[pitch] = { tick, -1, pitch, velocity };
        }
        else if (type == "note_off")
        {
            // The velocity of a note-off is not read. Its channel is read but not checked.
            event >> channel >> pitch;
            const auto found = sounding.find (pitch);
            if (found == sounding.end())
            {
                ADD_FAILURE() << "ends a silent note: " << lines[at];
                // The stray note-off is skipped, so the rest of the file is still read.
                continue;
            }
            found->second.off = tick;
            file.notes.push_back (found->second);
            sounding.erase (found);
        }
    }
    for (const auto& [pitch, note] : sounding)
        ADD_FAILURE() << "never ends: " << note;
    // Sorting makes the list independent of event order within one tick.
    std::sort (file.notes.begin(), file.notes.end());
    return file;
}

} // namespace

TEST_F (MidiFileTest, PhraseFilesKeepTheBytesTheyHadBeforeChains)
{
    // This folder holds stored reference files named varied-1.mid to varied-8.mid. The written
    // phrase files must match them byte for byte.
    const auto expected = juce::File (TAVRO_PHRASE_MIDI_FILES);
    for (int n = 1; n <= 8; ++n)
    {
        const auto name = "varied-" + std::to_string (n) + ".mid";
        const auto f = file (name.c_str());
        ASSERT_TRUE (vn::writeMelodyMidi (variedPhrase (n), f));
        EXPECT_EQ (bytesOf (f), bytesOf (expected.getChildFile (name))) << name;
    }
}

TEST_F (MidiFileTest, ChainOfOnePassIsThePhraseFile)
{
    for (int n = 1; n <= 8; ++n)
    {
        const auto phraseFile = file ("phrase.mid"), chainFile = file ("chain.mid");
        ASSERT_TRUE (vn::writeMelodyMidi (variedPhrase (n), phraseFile));
        // Slot 0 holds an all-rest filler, so the single entry must pick pattern 1. A chain that
        // always read slot 0 would write an empty file and fail.
        ASSERT_TRUE (vn::writeChainMidi (chainBank ({ phrase (""), variedPhrase (n) }, { { 1, 1 } }), chainFile));
        EXPECT_EQ (bytesOf (chainFile), bytesOf (phraseFile)) << n;
    }
}

// Entry after entry, each pattern its repeats; a note that ends on a pass's end has its note-off
// before a note-on of the same pitch there.
TEST_F (MidiFileTest, ChainPlaysItsEntriesEndToEnd)
{
    const auto a = phrase ("0 2");
    // Pattern b is 32 steps, or two bars of 3840 ticks, at tempo 90, which gives 60000000 / 90 =
    // 666666 microseconds.
    const auto b = withTempo (withLength (phrase ("4a"), 32), 90);
    // Swing 60 and gate 95: the last step, swung, is cut at the pass's end; it does not slide on.
    const auto edge = phrase ("0 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0r 0s", 60, 95);
    // This pattern strikes pitch 48, accented, at tick 0. In the chain that lands at 7680, where
    // edge's last note ends.
    const auto strikeOnEdge = phrase ("0a");

    struct Case { const char* what; vn::PatternBank bank; std::vector<std::string> lines; };
    const Case cases[] = {
        { "one entry, one pass", chainBank ({ a }, { { 0, 1 } }),
          withMeta ({ "0 note_on 1 48 88", "156 note_off 1 48 0", "240 note_on 1 51 88", "396 note_off 1 51 0" }, 3840) },
        { "one entry, three passes", chainBank ({ phrase ("0") }, { { 0, 3 } }),
          withMeta ({ "0 note_on 1 48 88", "156 note_off 1 48 0", "3840 note_on 1 48 88", "3996 note_off 1 48 0",
                      "7680 note_on 1 48 88", "7836 note_off 1 48 0" }, 11520) },
        { "patterns of 1 and 2 bars; the file at the first entry's tempo", chainBank ({ a, b }, { { 1, 2 }, { 0, 1 }, { 1, 1 } }),
          withMeta ({ "0 note_on 1 55 118", "156 note_off 1 55 0", "7680 note_on 1 55 118", "7836 note_off 1 55 0",
                      "15360 note_on 1 48 88", "15516 note_off 1 48 0", "15600 note_on 1 51 88", "15756 note_off 1 51 0",
                      "19200 note_on 1 55 118", "19356 note_off 1 55 0" },
                    26880, 666666) },
        { "notes cut on the edges of passes and entries", chainBank ({ edge, strikeOnEdge }, { { 0, 2 }, { 1, 1 } }),
          withMeta ({ "0 note_on 1 48 88", "228 note_off 1 48 0", "3744 note_on 1 48 88", "3840 note_off 1 48 0",
                      "3840 note_on 1 48 88", "4068 note_off 1 48 0", "7584 note_on 1 48 88", "7680 note_off 1 48 0",
                      "7680 note_on 1 48 118", "7836 note_off 1 48 0" },
                    11520) },
    };
    for (const auto& c : cases)
    {
        const auto f = file ("chain.mid");
        ASSERT_TRUE (vn::writeChainMidi (c.bank, f)) << c.what;
        // Each case overwrites chain.mid and compares the whole read-back, meta lines included.
        EXPECT_EQ (readBack ({ f }), c.lines) << c.what;
    }
}

TEST_F (MidiFileTest, EmptyChainOrInvalidBankWritesNothing)
{
    // The second entry points at slot 1, which chainBank leaves unfilled.
    auto unfilled = chainBank ({ phrase ("0") }, { { 0, 1 }, { 1, 1 } });
    auto tooManyRepeats = chainBank ({ phrase ("0") }, { { 0, vn::maxChainRepeats + 1 } });
    auto invalidPattern = chainBank ({ phrase ("0") }, { { 0, 1 } });
    // This is the same out-of-range tempo as in InvalidPhraseWritesNothing, here inside an
    // otherwise valid chain.
    invalidPattern.patterns[0].tempo = 241;

    // The first bank has an empty chain, so chainLength stays at the bank's default.
    for (const auto& bank : { chainBank ({ phrase ("0") }, {}), unfilled, tooManyRepeats, invalidPattern })
        EXPECT_FALSE (vn::writeChainMidi (bank, file ("chain.mid")));
    // An empty folder shows that none of the four refused writes left a file behind.
    EXPECT_EQ (contents(), juce::StringArray());
}

// Banks of varied patterns and chains, read back by mido: each pass of each entry holds exactly
// the notes of its pattern's own file, moved to the place chainPlaceAt gives, and ends by the
// entry's end; no note hangs or sounds twice.
TEST_F (MidiFileTest, ChainNotesLieAtTheirPlaces)
{
    constexpr int banks = 12;
    // A fixed seed gives the same chains on every run, so a failure can be reproduced.
    juce::Random random (7);
    std::vector<vn::PatternBank> written;
    juce::Array<juce::File> files;
    for (int n = 0; n < banks; ++n)
    {
        std::vector<vn::Melody> patterns;
        // 10 * n + p + 1 gives every pattern of every bank its own variedPhrase number. Bank 0
        // uses 1 to 3, and bank 1 uses 11 to 13.
        for (int p = 0; p < 3; ++p)
            patterns.push_back (variedPhrase (10 * n + p + 1));
        std::vector<vn::ChainEntry> chain;
        // Each chain has 1 to 6 entries, each naming pattern 0 to 2 with 1 to 3 repeats.
        for (int e = 1 + random.nextInt (6); e > 0; --e)
            chain.push_back ({ random.nextInt (3), 1 + random.nextInt (3) });
        written.push_back (chainBank (patterns, chain));

        // File order is each bank's chain, then its three pattern files. The reading loop below
        // consumes them in that same order.
        files.add (file (("chain" + std::to_string (n) + ".mid").c_str()));
        ASSERT_TRUE (vn::writeChainMidi (written.back(), files.getLast()));
        for (int p = 0; p < 3; ++p)
        {
            files.add (file (("pattern" + std::to_string (n) + std::to_string (p) + ".mid").c_str()));
            ASSERT_TRUE (vn::writeMelodyMidi (patterns[(size_t) p], files.getLast()));
        }
    }

    const auto lines = readBack (files);
    size_t at = 0;
    for (const auto& bank : written)
    {
        const auto chain = readNotes (lines, at);
        std::vector<FileNotes> patterns;
        for (int p = 0; p < 3; ++p)
            patterns.push_back (readNotes (lines, at));

        const auto& first = bank.patterns[(size_t) bank.chain[0].pattern];
        EXPECT_EQ (chain.tempoMicroseconds, 60000000 / first.tempo);
        // The chain ends after its total length in quarter notes, at 960 ticks each, rounded to
        // the nearest tick.
        EXPECT_EQ (chain.endTick, (int) std::lround (960 * bank.chainQuarterNotes()));

        std::map<std::pair<int, int>, std::vector<Note>> passes; // by entry and pass
        for (const auto& note : chain.notes)
        {
            // The note's onset is converted to quarter notes, and chainPlaceAt gives the entry,
            // repeat and pattern playing there.
            const auto place = vn::chainPlaceAt (bank, note.on / 960.0);
            // The pass starts at the entry's start plus one pattern length per earlier repeat,
            // converted to ticks.
            const auto passStart = (int) std::lround (960 * (place.entryStart + place.repeat * bank.patterns[(size_t) place.pattern].quarterNotes()));
            // A note may run past its pass but never past the end of its entry.
            EXPECT_LE (note.off, (int) std::lround (960 * place.entryEnd)) << note;
            // Notes are shifted to pass-relative ticks, so each pass can be compared with the
            // pattern's own file.
            passes[{ place.entry, place.repeat }].push_back ({ note.on - passStart, note.off - passStart, note.pitch, note.velocity });
        }
        for (int e = 0; e < bank.chainLength; ++e)
            for (int pass = 0; pass < bank.chain[(size_t) e].repeats; ++pass)
            {
                // operator[] creates an empty list for a pass that received no notes. That pass
                // must then match a pattern file with no notes.
                auto& notes = passes[{ e, pass }];
                std::sort (notes.begin(), notes.end());
                EXPECT_EQ (notes, patterns[(size_t) bank.chain[(size_t) e].pattern].notes) << "entry " << e << " pass " << pass;
            }
    }
    // All lines are consumed, so every file was read and no extra output remains.
    EXPECT_EQ (at, lines.size());
}

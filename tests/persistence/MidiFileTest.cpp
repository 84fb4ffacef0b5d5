// Every file written here is read back by mido through dump_midi.py, a reader that shares no
// code with the writer.
#include "MelodyMidi.h"
#include "MidiReadBack.h"
#include "PersistenceSupport.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace
{


// A one-bar phrase in C natural minor, Mid register, one voice, from steps written as degree
// plus r (rest), a (accent), s (slide); steps not given are rests. Degrees 0, 2, 4 are the
// MIDI notes 48, 51, 55.
vn::Melody phrase (const char* steps, int swing = 0, int gate = 65, vn::HarmonyMode harmony = vn::monoAcid)
{
    vn::Melody m;
    m.length = 16;
    m.swing = swing;
    m.gate = gate;
    m.harmony = harmony;
    for (auto& s : m.steps)
        s.rest = true;

    std::istringstream words (steps);
    size_t k = 0;
    for (std::string word; words >> word; ++k)
    {
        auto& s = m.steps[k];
        s.degree = std::stoi (word);
        s.rest = word.find ('r') != std::string::npos;
        s.accent = word.find ('a') != std::string::npos;
        s.slide = word.find ('s') != std::string::npos;
    }
    return m;
}

std::vector<std::string> metaEvents (int tempoMicroseconds)
{
    return { "file 0 960 1", "0 set_tempo " + std::to_string (tempoMicroseconds), "0 time_signature 4 4 1 96",
             "0 track_name Varnel / generated melody" };
}

std::vector<std::string> withMeta (std::vector<std::string> notes, int endTick, int tempoMicroseconds = 413793)
{
    auto lines = metaEvents (tempoMicroseconds);
    lines.insert (lines.end(), notes.begin(), notes.end());
    lines.push_back (std::to_string (endTick) + " end_of_track");
    return lines;
}

struct MidiFileTest : ScratchFolder
{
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
    ASSERT_TRUE (vn::writeMelodyMidi (variedPhrase (1), f));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (f.loadFileAsData (bytes));
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    EXPECT_EQ (std::vector<uint8_t> (b, b + 14),
               (std::vector<uint8_t> { 0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0 }));
}

// Rests only: the three events at tick 0 and the end of the track after the phrase.
TEST_F (MidiFileTest, TempoIsTruncatedAndTheTrackEndsAfterThePhrase)
{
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
        auto m = phrase ("");
        m.tempo = c.tempo;
        m.length = c.length;
        EXPECT_EQ (written (m), withMeta ({}, c.end, c.microseconds)) << c.tempo;
    }
}

TEST_F (MidiFileTest, NoteTiming)
{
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
    for (const auto& c : cases)
        EXPECT_EQ (written (c.melody), withMeta (c.notes, 3840)) << c.what;
}

// Over many phrases and settings: each sounding step's chord starts at its swung onset with
// its velocity on channel 1, and each note ends after it starts and no later than the phrase.
TEST_F (MidiFileTest, ManyPhrasesFollowTheTimingRules)
{
    constexpr int count = 80;
    juce::Array<juce::File> files;
    for (int n = 0; n < count; ++n)
    {
        files.add (file (("p" + std::to_string (n) + ".mid").c_str()));
        ASSERT_TRUE (vn::writeMelodyMidi (variedPhrase (n), files.getLast())) << n;
    }

    const auto lines = readBack (files);
    size_t at = 0;
    for (int n = 0; n < count; ++n)
    {
        const auto m = variedPhrase (n);
        const auto meta = metaEvents (60000000 / m.tempo);
        ASSERT_LE (at + meta.size(), lines.size());
        EXPECT_EQ (std::vector<std::string> (lines.begin() + (long) at, lines.begin() + (long) (at + meta.size())), meta) << n;
        at += meta.size();

        const int swingTicks = (int) std::lround (2.4 * m.swing);
        std::map<int, std::multiset<int>> expectedOn, seenOn;
        std::map<int, int> velocityAt;
        for (int j = 0; j < m.length; ++j)
        {
            int voices = 0;
            const auto notes = m.chord (j, voices);
            if (voices == 0)
                continue;
            const int on = 240 * j + (j % 2 == 1 ? swingTicks : 0);
            expectedOn[on].insert (notes.begin(), notes.begin() + voices);
            velocityAt[on] = m.steps[(size_t) j].accent ? vn::accentVelocity : vn::plainVelocity;
        }

        std::map<int, std::vector<int>> sounding;
        for (; at < lines.size() && lines[at].rfind ("file", 0) != 0; ++at)
        {
            std::istringstream event (lines[at]);
            int tick = 0, channel = 0, note = 0, velocity = 0;
            std::string type;
            event >> tick >> type;
            if (type == "end_of_track")
            {
                EXPECT_EQ (tick, 240 * m.length) << n;
                continue;
            }
            ASSERT_TRUE (type == "note_on" || type == "note_off") << lines[at];
            event >> channel >> note >> velocity;
            EXPECT_EQ (channel, vn::midiChannel) << lines[at];
            EXPECT_LE (tick, 240 * m.length) << lines[at];
            if (type == "note_on")
            {
                seenOn[tick].insert (note);
                EXPECT_EQ (velocity, velocityAt[tick]) << n << ": " << lines[at];
                sounding[note].push_back (tick);
            }
            else
            {
                EXPECT_EQ (velocity, 0) << lines[at];
                ASSERT_FALSE (sounding[note].empty()) << n << ": " << lines[at];
                EXPECT_GT (tick, sounding[note].front()) << n << ": " << lines[at];
                sounding[note].erase (sounding[note].begin());
            }
        }
        EXPECT_EQ (seenOn, expectedOn) << n;
        for (const auto& [note, starts] : sounding)
            EXPECT_TRUE (starts.empty()) << n << ": note " << note << " never ends";
    }
    EXPECT_EQ (at, lines.size());
}

TEST_F (MidiFileTest, InvalidPhraseWritesNothing)
{
    auto invalid = variedPhrase (2);
    invalid.tempo = 241;

    EXPECT_FALSE (vn::writeMelodyMidi (invalid, file ("new.mid")));
    const auto existing = file ("existing.mid");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    EXPECT_FALSE (vn::writeMelodyMidi (invalid, existing));
    EXPECT_EQ (existing.loadFileAsString(), "old");
    EXPECT_EQ (contents(), juce::StringArray ("existing.mid"));
}

TEST_F (MidiFileTest, ReplacesAnExistingFile)
{
    const auto existing = file ("existing.mid");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    ASSERT_TRUE (vn::writeMelodyMidi (phrase ("0"), existing));
    EXPECT_EQ (readBack ({ existing }), withMeta ({ "0 note_on 1 48 88", "156 note_off 1 48 0" }, 3840));
    EXPECT_EQ (contents(), juce::StringArray ("existing.mid"));
}

TEST_F (MidiFileTest, FailedWritesLeaveWhatWasThere)
{
    const auto many = phrase ("0 2 4 2 0 2 4 2 0 2 4 2 0 2 4 2");
    expectFailedWritesLeaveWhatWasThere ([&many] (const juce::File& f) { return vn::writeMelodyMidi (many, f); }, ".mid");
}

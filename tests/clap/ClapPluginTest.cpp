// The built CLAP plug-in in the test host of ClapHost.h: what it tells a host about itself, and
// what it plays under a host transport at 128 BPM with exact positions: the default phrase on
// MIDI channel 1, each step's notes on the 1/16 grid with its velocity, no note doubled or
// restarted, every sounding note ended when the transport stops; and its state, saved by one
// instance and loaded into a second one.
#include "ClapHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <map>
#include <sstream>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr double tempo = 128.0;
constexpr int64_t stepSamples = 5625; // a sixteenth note at 128 BPM and 48 kHz
constexpr int64_t gridTolerance = 1;
constexpr int64_t playedSamples = 4 * 48000;
constexpr uint32_t maxBlock = 512;
constexpr uint32_t blockPattern[] = { 256, 100, 512, 333 };

struct Step
{
    bool accent = false;
    std::vector<int> notes;
};

struct Phrase
{
    int swing = 0;
    std::vector<Step> steps;
};

// The phrase a new processor plays, as the phrase printer lists it.
Phrase defaultPhrase()
{
    Phrase phrase;
    auto* printer = popen (TAVRO_PHRASE_PRINTER, "r");
    if (printer == nullptr)
        return phrase;

    std::string text;
    char buffer[4096];
    while (const auto count = fread (buffer, 1, sizeof (buffer), printer))
        text.append (buffer, count);
    pclose (printer);

    std::istringstream lines (text);
    std::string line;
    while (std::getline (lines, line))
    {
        std::istringstream words (line);
        std::string key, ignored;
        words >> key;
        if (key == "swing")
        {
            words >> phrase.swing;
        }
        else if (key == "step")
        {
            Step step;
            int accent = 0;
            words >> ignored >> ignored >> accent >> ignored;
            step.accent = accent == 1;
            for (int note = 0; words >> note;)
                step.notes.push_back (note);
            phrase.steps.push_back (step);
        }
    }
    return phrase;
}

struct Played
{
    std::vector<claphost::MidiEvent> midi;
    int64_t stopSample = 0;
};

bool noteOn (const claphost::MidiEvent& e) { return (e.status & 0xF0) == 0x90 && e.data2 > 0; }
bool noteOff (const claphost::MidiEvent& e) { return (e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0); }

// Notes sounding after the events before `sample`.
std::map<int, int64_t> soundingBefore (const std::vector<claphost::MidiEvent>& midi, int64_t sample)
{
    std::map<int, int64_t> sounding;
    for (const auto& e : midi)
    {
        if (e.sample >= sample)
            break;
        if (noteOn (e))
            sounding[e.data1] = e.sample;
        else if (noteOff (e))
            sounding.erase (e.data1);
    }
    return sounding;
}

// Rolls the transport from zero for four seconds, on until a note sounds, then stops it for a
// few blocks; blocks of varying sizes, as hosts give them.
Played play (claphost::Instance& instance)
{
    Played played;
    claphost::Transport transport { tempo, sampleRate, 0, true };
    for (size_t block = 0;; ++block)
    {
        if (transport.position >= playedSamples && ! soundingBefore (played.midi, transport.position).empty())
            break;
        const auto frames = blockPattern[block % std::size (blockPattern)];
        EXPECT_TRUE (instance.process (frames, transport, played.midi));
        transport.position += frames;
    }

    played.stopSample = transport.position;
    transport.playing = false;
    for (int block = 0; block < 4; ++block)
        EXPECT_TRUE (instance.process (256, transport, played.midi));
    return played;
}

// Every message a note message on channel 1, every note-on with the velocity of a plain (88)
// or accented (118) step; no note started while it sounds or ended while it is silent.
void expectCleanNoteMessages (const std::vector<claphost::MidiEvent>& midi)
{
    std::map<int, bool> sounding;
    for (const auto& e : midi)
    {
        SCOPED_TRACE ("message at sample " + std::to_string (e.sample) + ", note " + std::to_string (e.data1));
        EXPECT_EQ (e.status & 0x0F, 0) << "MIDI channel " << (e.status & 0x0F) + 1;
        ASSERT_TRUE (noteOn (e) || noteOff (e)) << "status " << (int) e.status;
        if (noteOn (e))
        {
            EXPECT_TRUE (e.data2 == 88 || e.data2 == 118) << "velocity " << (int) e.data2;
            EXPECT_FALSE (sounding[e.data1]) << "note started again while it sounds";
        }
        else
        {
            EXPECT_TRUE (sounding[e.data1]) << "note ended while silent";
        }
        sounding[e.data1] = noteOn (e);
    }
}

// The note-ons are exactly those of the phrase's steps up to the stop, each on its step's
// sample of the 1/16 grid: nothing restarted at a block start, nothing missing.
void expectPhraseOnGrid (const Played& played, const Phrase& phrase)
{
    struct On
    {
        int64_t sample;
        int note;
        int velocity;
    };
    std::vector<On> expected, actual;
    for (int64_t step = 0; step * stepSamples < played.stopSample; ++step)
    {
        const auto& s = phrase.steps[(size_t) (step % (int64_t) phrase.steps.size())];
        for (const int note : s.notes)
            expected.push_back ({ step * stepSamples, note, s.accent ? 118 : 88 });
    }
    for (const auto& e : played.midi)
        if (noteOn (e))
            actual.push_back ({ e.sample, e.data1, e.data2 });

    ASSERT_GE (expected.size(), 16u);
    ASSERT_EQ (actual.size(), expected.size()) << "note-ons played against the phrase's notes up to the stop";
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("note-on " + std::to_string (i) + " at sample " + std::to_string (actual[i].sample));
        EXPECT_NEAR ((double) actual[i].sample, (double) expected[i].sample, (double) gridTolerance);
        EXPECT_EQ (actual[i].note, expected[i].note);
        EXPECT_EQ (actual[i].velocity, expected[i].velocity);
    }
}

// The notes sounding at the stop end in the first stopped block, at its first sample; nothing follows.
void expectStopEndsNotes (const Played& played)
{
    const auto sounding = soundingBefore (played.midi, played.stopSample);
    ASSERT_FALSE (sounding.empty()) << "no note sounded at the stop, so nothing shows that stopping ends notes";

    std::map<int, int64_t> ended;
    for (const auto& e : played.midi)
    {
        if (e.sample < played.stopSample)
            continue;
        EXPECT_TRUE (noteOff (e) && e.sample == played.stopSample)
            << "after the stop at sample " << played.stopSample << ": status " << (int) e.status << " at " << e.sample;
        ended[e.data1] = e.sample;
    }
    EXPECT_EQ (ended.size(), sounding.size());
    for (const auto& [note, since] : sounding)
        EXPECT_EQ (ended.count (note), 1u) << "note " << note << " (on since sample " << since << ") not ended";
}

void expectPlaysPhrase (claphost::Instance& instance, const Phrase& phrase)
{
    const auto played = play (instance);
    expectCleanNoteMessages (played.midi);
    expectPhraseOnGrid (played, phrase);
    expectStopEndsNotes (played);
}

// The state's phrase with step `step`'s accent flipped; the text keeps its length, so the
// block's size header stays right.
std::vector<uint8_t> withAccentFlipped (std::vector<uint8_t> state, int step)
{
    std::string text (state.begin(), state.end());
    size_t at = 0;
    for (int found = 0; found <= step; ++found)
        at = text.find ("<STEP ", at + 1);
    const auto accent = text.find ("accent=\"", at);
    if (at == std::string::npos || accent == std::string::npos)
        return {};
    auto& flag = state[accent + 8];
    flag = flag == '1' ? '0' : '1';
    return state;
}

class ClapPlugin : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { module = new claphost::Module (TAVRO_CLAP_FILE); }
    static void TearDownTestSuite() { delete module; }

    void SetUp() override { ASSERT_EQ (module->error(), "") << TAVRO_CLAP_FILE; }

    static claphost::Module* module;
};

claphost::Module* ClapPlugin::module = nullptr;

TEST_F (ClapPlugin, DescribesItselfAsANoteGeneratorWithAMidiOutput)
{
    const auto* factory = module->factory();
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    EXPECT_STREQ (descriptor->id, "audio.varnel.tavro");
    EXPECT_STREQ (descriptor->name, "Varnel TAVRO");
    EXPECT_STREQ (descriptor->vendor, "Varnel");
    EXPECT_STREQ (descriptor->version, "0.1.1");
    std::vector<std::string> features;
    for (auto* feature = descriptor->features; *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_NE (std::find (features.begin(), features.end(), CLAP_PLUGIN_FEATURE_NOTE_EFFECT), features.end());

    claphost::Instance instance (*module, descriptor->id);
    ASSERT_NE (instance.plugin(), nullptr);

    const auto* notePorts = instance.extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notePorts, nullptr);
    ASSERT_EQ (notePorts->count (instance.plugin(), false), 1u);
    clap_note_port_info noteOut {};
    ASSERT_TRUE (notePorts->get (instance.plugin(), 0, false, &noteOut));
    EXPECT_TRUE (noteOut.supported_dialects & CLAP_NOTE_DIALECT_MIDI);
    ASSERT_EQ (notePorts->count (instance.plugin(), true), 1u);
    clap_note_port_info noteIn {};
    ASSERT_TRUE (notePorts->get (instance.plugin(), 0, true, &noteIn));
    EXPECT_TRUE (noteIn.supported_dialects & CLAP_NOTE_DIALECT_MIDI);

    const auto* audioPorts = instance.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audioPorts, nullptr);
    EXPECT_EQ (audioPorts->count (instance.plugin(), true), 0u);
    ASSERT_EQ (audioPorts->count (instance.plugin(), false), 1u);
    clap_audio_port_info audioOut {};
    ASSERT_TRUE (audioPorts->get (instance.plugin(), 0, false, &audioOut));
    EXPECT_EQ (audioOut.channel_count, 2u);
}

// Discrete parameters in their own units: the switches as stepped 0/1, the tone as its choice
// index 0..2, which a host value between choices snaps to (the wrapper flags only switches as
// stepped); the continuous level as the plain 0..1 of its range.
TEST_F (ClapPlugin, DiscreteParametersReachTheHostInTheirOwnSteps)
{
    struct Case
    {
        const char* name;
        bool stepped;
        double min, max, defaultValue;
        double setTo, readBack;
    };
    const Case cases[] = {
        { "Follow DAW", true, 0.0, 1.0, 1.0, 0.0, 0.0 },
        { "Preview sound", true, 0.0, 1.0, 1.0, 0.0, 0.0 },
        { "Preview tone", false, 0.0, 2.0, 0.0, 1.4, 1.0 },
        { "Preview level", false, 0.0, 1.0, 0.36, 0.5, 0.5 }, // 0.18 and 0.25 of 0..0.5
        { "MIDI input", false, 0.0, 3.0, 0.0, 2.2, 2.0 },
    };

    claphost::Instance instance (*module, "audio.varnel.tavro");
    ASSERT_NE (instance.plugin(), nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto info = instance.parameterNamed (c.name);
        ASSERT_TRUE (info.has_value());
        EXPECT_EQ ((info->flags & CLAP_PARAM_IS_STEPPED) != 0, c.stepped);
        EXPECT_DOUBLE_EQ (info->min_value, c.min);
        EXPECT_DOUBLE_EQ (info->max_value, c.max);
        EXPECT_NEAR (info->default_value, c.defaultValue, 1e-6);
        ASSERT_TRUE (instance.setParameter (info->id, c.setTo));
        EXPECT_NEAR (instance.parameter (info->id).value_or (-1.0), c.readBack, 1e-6);
    }
}

TEST_F (ClapPlugin, PlaysThePhraseOnChannelOneOnTheSixteenthGridAndStopEndsNotes)
{
    const auto phrase = defaultPhrase();
    ASSERT_FALSE (phrase.steps.empty()) << TAVRO_PHRASE_PRINTER;
    ASSERT_EQ (phrase.swing, 0) << "the grid check assumes a phrase without swing";

    claphost::Instance instance (*module, "audio.varnel.tavro");
    ASSERT_NE (instance.plugin(), nullptr);
    ASSERT_TRUE (instance.activate (sampleRate, maxBlock));
    expectPlaysPhrase (instance, phrase);
}

// A key at the note input moves the phrase in mode Transpose: D3 over the phrase's root C3
// plays every note two semitones higher, on the same grid.
TEST_F (ClapPlugin, AKeyAtTheNoteInputTransposesThePhrase)
{
    auto phrase = defaultPhrase();
    ASSERT_FALSE (phrase.steps.empty()) << TAVRO_PHRASE_PRINTER;

    claphost::Instance instance (*module, "audio.varnel.tavro");
    ASSERT_NE (instance.plugin(), nullptr);
    ASSERT_TRUE (instance.setParameter (instance.parameterNamed ("MIDI input")->id, 1.0));
    ASSERT_TRUE (instance.activate (sampleRate, maxBlock));

    Played played;
    claphost::Transport transport { tempo, sampleRate, 0, true };
    const std::vector<claphost::MidiEvent> dPressed { { 0, 0x90, 50, 100 }, { 10, 0x80, 50, 0 } };
    ASSERT_TRUE (instance.process (256, transport, played.midi, dPressed));
    for (transport.position = 256; transport.position < playedSamples; transport.position += 256)
        ASSERT_TRUE (instance.process (256, transport, played.midi));
    played.stopSample = transport.position;

    for (auto& step : phrase.steps)
        for (auto& note : step.notes)
            note += 2;
    expectCleanNoteMessages (played.midi);
    expectPhraseOnGrid (played, phrase);
}

// Play while held, following a stopped host: a one-sample block strikes the first step, the
// next block comes at a higher tempo with a second key pressed at its first sample. The note
// already sounding must end at its own pitch, like every other, within the two steps it can
// last, not only when the keys are released.
TEST_F (ClapPlugin, ANoteStruckBeforeATempoRiseEndsUnderAKeyPressedAtTheNextBlock)
{
    claphost::Instance instance (*module, "audio.varnel.tavro");
    ASSERT_NE (instance.plugin(), nullptr);
    ASSERT_TRUE (instance.setParameter (instance.parameterNamed ("MIDI input")->id, 3.0));
    ASSERT_TRUE (instance.activate (sampleRate, maxBlock));

    std::vector<claphost::MidiEvent> midi;
    claphost::Transport transport { 100.0, sampleRate, 0, false };
    ASSERT_TRUE (instance.process (1, transport, midi, { { 0, 0x90, 48, 100 } }));
    ASSERT_FALSE (midi.empty()) << "the first key starts the phrase";

    // The host's clock runs on while its transport stands; the messages' samples count from it.
    transport.tempo = 130.0;
    transport.position = 1;
    ASSERT_TRUE (instance.process (maxBlock, transport, midi, { { 0, 0x90, 50, 100 } }));
    transport.position += maxBlock;
    for (size_t block = 0; transport.position < 2 * (int64_t) sampleRate; ++block)
    {
        const auto frames = blockPattern[block % std::size (blockPattern)];
        ASSERT_TRUE (instance.process (frames, transport, midi));
        transport.position += frames;
    }
    const int64_t release = transport.position;
    ASSERT_TRUE (instance.process (maxBlock, transport, midi, { { 0, 0x80, 48, 0 }, { 0, 0x80, 50, 0 } }));

    expectCleanNoteMessages (midi);
    EXPECT_TRUE (soundingBefore (midi, release + maxBlock).empty());
    const double longestNote = 2.1 * 60.0 / 130.0 / 4.0 * sampleRate; // two steps and a slide's overlap
    std::map<int, int64_t> struckAt;
    for (const auto& e : midi)
    {
        if (noteOn (e))
            struckAt[e.data1] = e.sample;
        else if (noteOff (e))
            EXPECT_LE ((double) (e.sample - struckAt[e.data1]), longestNote)
                << "note " << (int) e.data1 << " struck at " << struckAt[e.data1] << " ended at " << e.sample;
    }
}

TEST_F (ClapPlugin, StateSavedByOneInstanceRestoresASecond)
{
    auto phrase = defaultPhrase();
    ASSERT_FALSE (phrase.steps.empty()) << TAVRO_PHRASE_PRINTER;
    const auto firstNote = std::find_if (phrase.steps.begin(), phrase.steps.end(), [] (const Step& s) { return ! s.notes.empty(); });
    ASSERT_NE (firstNote, phrase.steps.end());
    const auto flippedStep = (int) (firstNote - phrase.steps.begin());

    claphost::Instance first (*module, "audio.varnel.tavro");
    ASSERT_NE (first.plugin(), nullptr);
    const std::map<std::string, double> changed { { "Preview sound", 0.0 }, { "Preview tone", 2.0 }, { "Preview level", 0.5 } };
    for (const auto& [name, value] : changed)
        ASSERT_TRUE (first.setParameter (first.parameterNamed (name)->id, value));
    const auto saved = first.saveState();
    ASSERT_TRUE (saved.has_value());

    // The phrase travels in the state too: a changed accent must come back as played.
    const auto edited = withAccentFlipped (*saved, flippedStep);
    ASSERT_FALSE (edited.empty());
    firstNote->accent = ! firstNote->accent;

    claphost::Instance second (*module, "audio.varnel.tavro");
    ASSERT_NE (second.plugin(), nullptr);
    ASSERT_TRUE (second.loadState (edited));
    EXPECT_EQ (second.saveState(), edited);
    for (const auto& [name, value] : changed)
    {
        const auto info = second.parameterNamed (name);
        ASSERT_TRUE (info.has_value()) << name;
        EXPECT_NEAR (second.parameter (info->id).value_or (-1.0), value, 1e-6) << name;
    }

    ASSERT_TRUE (second.activate (sampleRate, maxBlock));
    expectPlaysPhrase (second, phrase);
}

} // namespace

namespace
{

// What a host puts into a block's input, kept alive while the block runs.
struct HostInput
{
    std::vector<clap_event_midi> midi;
    std::vector<clap_event_note> notes;
    std::vector<clap_event_midi_sysex> sysex;
    std::vector<std::vector<uint8_t>> sysexBytes;

    void addMidi (uint32_t sample, uint8_t status, uint8_t data1, uint8_t data2)
    {
        clap_event_midi event {};
        event.header = { sizeof (event), sample, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
        event.data[0] = status;
        event.data[1] = data1;
        event.data[2] = data2;
        midi.push_back (event);
    }

    void addNote (uint32_t sample, uint16_t type, int16_t channel, int16_t key)
    {
        clap_event_note event {};
        event.header = { sizeof (event), sample, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
        event.note_id = -1;
        event.port_index = 0;
        event.channel = channel;
        event.key = key;
        event.velocity = 0.8;
        notes.push_back (event);
    }

    // F0, `size` - 2 bytes of 7F, F7.
    void addSysex (uint32_t sample, size_t size)
    {
        sysexBytes.emplace_back (size, 0x7F);
        sysexBytes.back().front() = 0xF0;
        sysexBytes.back().back() = 0xF7;
        clap_event_midi_sysex event {};
        event.header = { sizeof (event), sample, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0 };
        event.buffer = sysexBytes.back().data();
        event.size = (uint32_t) size;
        sysex.push_back (event);
    }

    // Every event, in time order (stable: equal times keep the order they were added in, kinds
    // in the order midi, notes, sysex).
    std::vector<const clap_event_header*> events() const
    {
        std::vector<const clap_event_header*> all;
        for (const auto& e : midi)
            all.push_back (&e.header);
        for (const auto& e : notes)
            all.push_back (&e.header);
        for (const auto& e : sysex)
            all.push_back (&e.header);
        std::stable_sort (all.begin(), all.end(), [] (auto* a, auto* b) { return a->time < b->time; });
        return all;
    }
};

using Sent = std::vector<std::tuple<int64_t, int, int, int>>;

// An instance in MIDI input mode `mode`, the host playing: `input` in the first block, then
// blocks without input for a second; what it sends.
Sent playWithInput (const claphost::Module& module, double mode, const HostInput& input)
{
    claphost::Instance instance (module, "audio.varnel.tavro");
    EXPECT_NE (instance.plugin(), nullptr);
    if (instance.plugin() == nullptr)
        return {};
    EXPECT_TRUE (instance.setParameter (instance.parameterNamed ("MIDI input")->id, mode));
    EXPECT_TRUE (instance.activate (sampleRate, maxBlock));

    std::vector<claphost::MidiEvent> midi;
    claphost::Transport transport { tempo, sampleRate, 0, true };
    EXPECT_TRUE (instance.process (maxBlock, transport, midi, input.events()));
    for (transport.position = maxBlock; transport.position < 48000; transport.position += maxBlock)
        EXPECT_TRUE (instance.process (maxBlock, transport, midi));

    Sent sent;
    for (const auto& e : midi)
        sent.emplace_back (e.sample, e.status, e.data1, e.data2);
    return sent;
}

constexpr double everyMode[] = { 0.0, 1.0, 2.0, 3.0 }; // Off, Transpose, Follow scale, Play while held

} // namespace

// Key messages with data bytes of 128 and above are not MIDI: in every MIDI input mode the
// plug-in plays exactly what it plays without them, also with every real key held and 128 such
// values on top (which overran the held keys), and a note event for a key outside 0..127 is no key.
TEST_F (ClapPlugin, KeyMessagesWithBytesOf128AndAboveAreDroppedInEveryMode)
{
    struct Case
    {
        const char* what;
        std::function<void (HostInput& fed, HostInput& valid)> fill;
    };
    const Case cases[] = {
        { "MIDI note-ons of 128..255 after every key",
          [] (HostInput& fed, HostInput& valid)
          {
              for (int note = 0; note < 128; ++note)
                  for (auto* input : { &fed, &valid })
                      input->addMidi ((uint32_t) note, 0x90, (uint8_t) note, 100);
              for (int note = 128; note < 256; ++note)
                  fed.addMidi ((uint32_t) note, 0x90, (uint8_t) note, 100);
          } },
        { "MIDI velocities of 128 and above",
          [] (HostInput& fed, HostInput&)
          {
              fed.addMidi (3, 0x90, 50, 128);
              fed.addMidi (9, 0x91, 52, 255);
          } },
        { "note events for keys outside 0..127",
          [] (HostInput& fed, HostInput&)
          {
              for (const int16_t key : { -1, 128, 178, 255, 256, 1000 })
                  fed.addNote (5, CLAP_EVENT_NOTE_ON, 0, key);
              fed.addNote (6, CLAP_EVENT_NOTE_ON, 16, 50);
          } },
    };
    for (const auto& c : cases)
        for (const auto mode : everyMode)
        {
            SCOPED_TRACE (::testing::Message() << c.what << ", mode " << mode);
            HostInput fed, valid;
            for (auto* input : { &fed, &valid })
                input->addMidi (0, 0x90, 45, 100); // a key held, so that Play while held plays
            c.fill (fed, valid);
            const auto sent = playWithInput (*module, mode, fed);
            EXPECT_FALSE (sent.empty());
            EXPECT_EQ (sent, playWithInput (*module, mode, valid));
        }
}

// A system exclusive message of 65,530 bytes or more is more than the framework's MIDI buffer can
// hold: followed by a key in the same block it hung the plug-in or crashed it. It is dropped, and
// the key after it plays as if it had come alone; a message of 65,529 bytes still fits.
TEST_F (ClapPlugin, AKeyAfterASystemExclusiveMessageOfUpTo64KiBPlays)
{
    for (const size_t size : { 65529, 65530, 65531, 65533, 65535, 65536, 100000 })
    {
        SCOPED_TRACE (size);
        HostInput fed, keyAlone;
        fed.addSysex (0, size);
        for (auto* input : { &fed, &keyAlone })
            input->addMidi (1, 0x90, 50, 100);
        const auto sent = playWithInput (*module, 1.0, fed);
        EXPECT_FALSE (sent.empty());
        EXPECT_EQ (sent, playWithInput (*module, 1.0, keyAlone));
    }
}

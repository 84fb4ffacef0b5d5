// The bank on the audio thread: the pattern that plays, chosen by the "pattern" parameter or a
// program change and switched at bar lines, and the chain played from the transport position.
#include "PlaybackHarness.h"
#include "WellFormedNotes.h"
#include "SequencerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using tavro::MidiInputMode;

namespace
{

// The sample rate every position here is converted at; at 120 BPM it gives 24000 samples per
// quarter note, the 24000.0 that later tests divide by directly.
constexpr double rate = 48000.0;
// The status value for no pattern, no waiting switch and no chain entry, compared below with
// playingPattern, pendingPattern and chainEntry.
constexpr int none = tavro::PlaybackStatus::noPattern;

// The notes of phraseOf's degrees: C3, D3, E3, G3, A3.
constexpr int c3 = 48, d3 = 50, e3 = 52, g3 = 55, a3 = 57;

// Joins `count` copies of `word`, each followed by a space, into one step string for phraseOf;
// repeated ("2", 3) gives "2 2 2 ".
std::string repeated (const std::string& word, int count)
{
    std::string words;
    for (int i = 0; i < count; ++i)
        words += word + " ";
    return words;
}

// Quarter notes per sample at `bpm`: 120 / (60 × 48000) is 1/24000.
double beatsPerSample (double bpm)
{
    return bpm / (60.0 * rate);
}

// The first sample at or after `beats` from the start of a run, as the sequencer places events.
int64_t sampleAt (double beats, double bpm)
{
    // The 1e-6 keeps a position that falls exactly on a sample from being pushed to the next one
    // by rounding in the division; 4.0 beats at 120 BPM stays at 96000.
    return (int64_t) std::ceil (beats / beatsPerSample (bpm) - 1e-6);
}

// Puts each map entry at its index and marks it filled; indices not in the map stay unfilled, the
// empty patterns of these tests.
vn::PatternBank bankOf (const std::map<int, vn::Melody>& patterns, std::vector<vn::ChainEntry> chain = {})
{
    vn::PatternBank bank;
    for (const auto& [index, pattern] : patterns)
    {
        bank.patterns[(size_t) index] = pattern;
        bank.filled[(size_t) index] = true;
    }
    // The selected pattern is the map's smallest index, so `patterns` must not be empty.
    bank.selected = patterns.begin()->first;
    // Chain entries are appended in the given order, chainLength counting up with each.
    for (const auto& entry : chain)
        bank.chain[(size_t) bank.chainLength++] = entry;
    return bank;
}

void useBank (PlaybackHarness& h, const vn::PatternBank& bank)
{
    // A bank the processor rejects throws, so a case never runs on whatever bank the processor
    // held before.
    if (! h.processor.setBank (bank))
        throw std::invalid_argument ("test bank is not valid");
}

// Keeps only the note-ons; entries with velocity 0 are the note-offs.
std::vector<SentNote> noteOnsOf (const std::vector<SentNote>& notes)
{
    std::vector<SentNote> ons;
    for (const auto& n : notes)
        if (n.velocity > 0)
            ons.push_back (n);
    return ons;
}

// The first note-on of `note` at or after `from`, or -1.
int64_t firstNoteOn (const std::vector<SentNote>& notes, int note, int64_t from = 0)
{
    for (const auto& n : notes)
        if (n.velocity > 0 && n.note == note && n.sample >= from)
            return n.sample;
    return -1;
}

// Scans to the end, so the result is the last matching note-on collected, or -1 when there is
// none.
int64_t lastNoteOn (const std::vector<SentNote>& notes, int note)
{
    int64_t last = -1;
    for (const auto& n : notes)
        if (n.velocity > 0 && n.note == note)
            last = n.sample;
    return last;
}

// Plays blocks of `blockSize` with the host reporting the given position at each block's first
// sample, collecting the notes with their samples counted from the run's start. Each block
// takes `input` as its incoming MIDI, and nothing else.
struct HostRun
{
    PlaybackHarness& h;
    double bpm;
    int blockSize;
    // Samples played so far; it offsets each block's notes and, with bpm, gives the tests their
    // positions.
    int64_t sample = 0;
    std::vector<SentNote> notes {};
    // The MIDI for the next block; block() hands it over and leaves it empty.
    juce::MidiBuffer input {};

    void block (double ppq, bool playing = true)
    {
        // The position is reported before running, so the block's first sample sits at `ppq`.
        h.host.report (ppq, bpm, playing);
        // After the swap h.midi holds `input` and `input` holds the previous block's MIDI, which
        // the clear drops so no event is played twice.
        h.midi.swapWith (input);
        input.clear();
        // The harness gives samples within the block; adding `sample` makes them count from the
        // run's start.
        for (const auto& n : h.run (blockSize))
            notes.push_back ({ n.sample + (int) sample, n.channel, n.note, n.velocity, n.isNote });
        sample += blockSize;
    }

    // Tests end with this stopped block before checking wellFormed, so the notes still sounding
    // get their note-offs.
    void stop() { block (0.0, false); }
};

} // namespace

// Patterns for the switches: A slides between C3 and D3, so that a note sounds across every
// step's onset; B plays E3 in its first half and G3 in its second; C plays A3 throughout.
vn::PatternBank switchingBank (int tempo)
{
    // 32 steps of slides alternating C3 and D3, eight quarter notes at the 16 steps per four
    // quarter notes the chain's comment gives.
    auto a = phraseOf (32, repeated ("0s 1s", 16));
    auto b = phraseOf (32, repeated ("2", 16) + repeated ("4", 16));
    // Only 16 steps, so C repeats every four quarter notes, one 4/4 bar.
    auto c = phraseOf (16, repeated ("5", 16));
    // The patterns' tempo is the case's BPM, which the local transport plays at.
    a.tempo = b.tempo = c.tempo = tempo;
    // A is index 0, so it is selected and plays first.
    return bankOf ({ { 0, a }, { 1, b }, { 2, c } });
}

// Each case lets A play, chooses another pattern at `requestAt`, and checks that A plays until the
// bar line, that the new pattern's note starts on that line's sample and that none of A's notes
// sound past it.
TEST (PatternSwitch, WhilePlayingTakesEffectAtTheNextBarLine)
{
    using Signature = juce::AudioPlayHead::TimeSignature;
    enum class Clock { host, local, held };
    struct Case
    {
        const char* name;
        Clock clock;
        double bpm;
        int blockSize;
        double start;     // the run's first position
        double requestAt; // the pattern is chosen before the first block at or after this position
        // Left empty, the host reports no bar start or signature and bars are 4/4 from position 0,
        // as the first cases' switch points show.
        juce::Optional<double> barStart;
        juce::Optional<Signature> signature;
        int pattern;
        double switchAt;  // where the new pattern takes over
        int firstNote;    // its note there: the pattern at the position modulo its own length
    };
    // In the 3/4 case bars start at 3.0 and last three quarter notes, so a choice at 4.2 waits for
    // 6.0, where C sits at 6 mod 4 = 2 and plays A3; in the 7/8 case bars of 3.5 from 3.5 put the
    // switch at 7.0, in B's second half.
    const Case cases[] = {
        { "120 BPM, 512-sample blocks, the bar line on a block's first sample", Clock::host, 120.0, 512, 0.0, 5.3, {}, {}, 1, 8.0, e3 },
        { "128 BPM, 64-sample blocks, into the second half of a longer pattern", Clock::host, 128.0, 64, 1.0, 2.0, {}, {}, 1, 4.0, g3 },
        { "97.3 BPM, 1500-sample blocks of three spans", Clock::host, 97.3, 1500, 0.37, 1.1, {}, {}, 1, 4.0, g3 },
        { "174 BPM, 333-sample blocks, the host's 3/4 bars", Clock::host, 174.0, 333, 0.0, 4.2, 3.0, Signature { 3, 4 }, 2, 6.0, a3 },
        { "140 BPM, the host's 7/8 bars from its bar start", Clock::host, 140.0, 256, 0.5, 4.0, 3.5, Signature { 7, 8 }, 1, 7.0, g3 },
        { "a bar line the host's rounding puts just before the choice", Clock::host, 120.0, 512, 4.0 + (10.0 - 40 * 512) / 24000.0,
          4.0, {}, {}, 1, 4.0 + 10.0 / 24000.0, g3 },
        { "a choice well after a bar line waits for the next", Clock::host, 120.0, 512, 3.0, 4.01, {}, {}, 1, 8.0, e3 },
        { "the local transport at the patterns' tempo, bars from its start", Clock::local, 100.0, 480, 0.0, 2.5, {}, {}, 1, 4.0, g3 },
        { "play while held, bars from the first key, not the host's", Clock::held, 128.0, 512, 0.0, 0.8, 1.0, Signature { 3, 4 }, 2, 4.0, a3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackHarness h;
        // The patterns' tempo is the BPM cut to an integer; 97.3 BPM gives 97.
        useBank (h, switchingBank ((int) c.bpm));
        h.host.barStart = c.barStart;
        h.host.signature = c.signature;
        // The local cases stop following the host and start the processor's own transport before
        // any block.
        if (c.clock == Clock::local)
        {
            h.setParameter (tavro::parameters::follow.id, 0.0f);
            h.processor.requestTransport (TavroProcessor::TransportRequest::play);
        }
        HostRun run { h, c.bpm, c.blockSize };
        // In play while held, the pattern starts with the key sent in the first block.
        if (c.clock == Clock::held)
        {
            h.setParameter (tavro::parameters::midiInput.id, (float) MidiInputMode::playWhileHeld);
            run.input.addEvent (juce::MidiMessage::noteOn (1, c3, (juce::uint8) 100), 0); // the root: no shift
        }

        // Positions here are beats from the run's start. In the rounding case switchAt minus start
        // is 40 × 512 / 24000 beats, so switchSample is 20480, the first sample of the block
        // reported just past the bar line.
        const auto switchSample = sampleAt (c.switchAt - c.start, c.bpm);
        // Four more quarter notes after the switch, enough for the new pattern to sound and A's
        // notes to end.
        const auto end = switchSample + sampleAt (4.0, c.bpm);
        bool chosen = false;
        while (run.sample < end)
        {
            // The position of the next block's first sample, what a host on this clock would
            // report.
            const double position = c.start + (double) run.sample * beatsPerSample (c.bpm);
            if (! chosen && position >= c.requestAt)
            {
                // The choice comes through the pattern parameter just before the first block at or
                // past requestAt.
                h.setParameter (tavro::parameters::pattern.id, (float) c.pattern);
                chosen = true;
                const auto before = run.sample;
                // Only the host cases report the real position and playing; the others report
                // 13.37 stopped, so their bars must not come from the host.
                run.block (c.clock == Clock::host ? position : 13.37, c.clock == Clock::host);
                // A block ending at or before the switch sample must leave A playing with the
                // choice waiting; a block ending past it may already have switched, so it is not
                // checked.
                if (run.sample <= switchSample)
                {
                    EXPECT_EQ (h.processor.playbackStatus().playingPattern, 0) << "before the bar line, at " << before;
                    EXPECT_EQ (h.processor.playbackStatus().pendingPattern, c.pattern);
                }
                // The block is already played, so the loop goes on to the next position.
                continue;
            }
            run.block (c.clock == Clock::host ? position : 13.37, c.clock == Clock::host);
        }
        EXPECT_EQ (h.processor.playbackStatus().playingPattern, c.pattern);
        EXPECT_EQ (h.processor.playbackStatus().pendingPattern, none);

        // The new pattern's note starts exactly on the switch sample, and neither of A's notes
        // starts there or later.
        EXPECT_EQ (firstNoteOn (run.notes, c.firstNote), switchSample);
        EXPECT_LT (std::max (lastNoteOn (run.notes, c3), lastNoteOn (run.notes, d3)), switchSample);
        EXPECT_GT (lastNoteOn (run.notes, c3), 0) << "the first pattern played before";
        // A slides, so one of its notes sounds across the switch; its note-off may fall on the
        // switch sample but not after.
        for (const auto& n : run.notes)
            if (n.velocity == 0 && (n.note == c3 || n.note == d3) && n.sample > switchSample)
                ADD_FAILURE() << "the first pattern's note ends after the switch: " << n;

        // The local transport and the held key are stopped and released before the final stopped
        // block, so wellFormed sees every note ended.
        if (c.clock == Clock::local)
            h.processor.requestTransport (TavroProcessor::TransportRequest::stop);
        if (c.clock == Clock::held)
            run.input.addEvent (juce::MidiMessage::noteOff (1, c3), 0);
        run.stop();
        EXPECT_TRUE (wellFormed (run.notes));
    }
}

// With nothing playing, a choice by parameter or program change replaces the pattern within the
// block, sends nothing, and the next start begins with it.
TEST (PatternSwitch, WhileStoppedTakesEffectAtOnce)
{
    struct Case
    {
        const char* name;
        bool follow;
        MidiInputMode mode;
        bool byProgramChange;
    };
    const Case cases[] = {
        { "the parameter, the host stopped", true, MidiInputMode::off, false },
        { "a program change, the host stopped", true, MidiInputMode::off, true },
        { "the parameter, the local transport stopped", false, MidiInputMode::off, false },
        { "a program change, play while held with no key held", true, MidiInputMode::playWhileHeld, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackHarness h;
        useBank (h, switchingBank (120));
        h.setParameter (tavro::parameters::follow.id, c.follow ? 1.0f : 0.0f);
        h.setParameter (tavro::parameters::midiInput.id, (float) c.mode);
        // A stopped block at 5.0 applies the parameters before the choice is made.
        h.host.report (5.0, 120.0, false);
        h.run (512);

        h.midi.clear();
        if (c.byProgramChange)
            h.midi.addEvent (juce::MidiMessage::programChange (1, 2), 100);
        else
            h.setParameter (tavro::parameters::pattern.id, 2.0f);
        // Stopped, the block sends no notes although the switch is made in it.
        EXPECT_TRUE (h.run (512).empty());
        EXPECT_EQ (h.processor.playbackStatus().playingPattern, 2);
        EXPECT_EQ (h.processor.playbackStatus().pendingPattern, none);

        // Starting: the chosen pattern from the first sample.
        h.midi.clear();
        if (c.mode == MidiInputMode::playWhileHeld)
            h.midi.addEvent (juce::MidiMessage::noteOn (1, c3, (juce::uint8) 100), 0); // the root: no shift
        else if (c.follow)
            h.host.report (2.0, 120.0, true);
        else
            h.processor.requestTransport (TavroProcessor::TransportRequest::play);
        // 512 samples at 120 BPM are about 0.021 quarter notes, less than one step, so C's A3 on
        // the first sample is the only note-on.
        const auto notes = h.run (512);
        EXPECT_EQ (noteOnsOf (notes), (std::vector<SentNote> { { 0, 1, a3, vn::plainVelocity, true } }));
    }
}

// Each case sends program changes in the block whose sample 300 is the bar line at 4.0 and checks
// which pattern plays from where and what is left waiting.
TEST (PatternSwitch, ProgramChangesCountAtTheirSamples)
{
    struct Program
    {
        int sample;
        int channel;
        int program;
    };
    struct Case
    {
        const char* name;
        std::vector<Program> programs;
        int switchesTo;   // none: no switch in the block
        int switchSample; // where in the block
        int pendingAfter; // the waiting switch after the block
    };
    // Bar line 4.0 at sample 300 of the block, a step onset of every pattern.
    const Case cases[] = {
        { "before the bar line", { { 100, 1, 1 } }, 1, 300, none },
        { "on the bar line", { { 300, 1, 1 } }, 1, 300, none },
        { "within a host's rounding after the bar line: that bar line, at once", { { 310, 1, 1 } }, 1, 310, none },
        { "well after the bar line: at the next one", { { 400, 1, 1 } }, none, 300, 1 },
        { "on channel 16", { { 100, 16, 2 } }, 2, 300, none },
        { "the last of two before the bar line", { { 50, 1, 2 }, { 100, 1, 1 } }, 1, 300, none },
        { "one before and one after the bar line", { { 50, 1, 2 }, { 400, 1, 1 } }, 2, 300, 1 },
        { "back to the playing pattern before the bar line", { { 50, 1, 1 }, { 100, 1, 0 } }, none, 300, none },
        { "program 8: no pattern", { { 100, 1, 8 } }, none, 300, none },
        { "program 127: no pattern", { { 100, 1, 127 } }, none, 300, none },
    };
    const int patternNote[] = { c3, e3, a3 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackHarness h;
        auto bank = switchingBank (120);
        // A and B become four-quarter-note patterns of one repeated note, C3 and E3, so that with
        // C's A3 each note tells which pattern plays at a step.
        bank.patterns[0] = phraseOf (16, repeated ("0", 16));
        bank.patterns[1] = phraseOf (16, repeated ("2", 16));
        useBank (h, bank);
        HostRun run { h, 120.0, 512 };
        // The first block covers 812 to 300 samples before 4.0, the second starts 300 samples
        // before it; no step onset falls in the first block, so every note comes from the second.
        const double start = 4.0 - 300.0 / 24000.0 - 512.0 / 24000.0;
        run.block (start);
        for (const auto& p : c.programs)
            run.input.addEvent (juce::MidiMessage::programChange (p.channel, p.program), p.sample);
        run.block (start + 512.0 / 24000.0);

        const int playing = c.switchesTo == none ? 0 : c.switchesTo;
        // The playing pattern's note first sounds at the switch: in the 310 case at sample 822,
        // ten samples after the bar line, where A's C3 has already sounded at 812.
        EXPECT_EQ (firstNoteOn (run.notes, patternNote[playing], 512), 512 + c.switchSample);
        EXPECT_EQ (firstNoteOn (run.notes, c3), c.switchSample == 300 && playing != 0 ? -1 : 512 + 300)
            << "the first pattern's note on the bar line only where it still plays there";
        EXPECT_EQ (h.processor.playbackStatus().playingPattern, playing);
        // In the case of one program before and one after the bar line, the first switches at 300
        // and the second waits for the next bar line.
        EXPECT_EQ (h.processor.playbackStatus().pendingPattern, c.pendingAfter);
        run.stop();
        EXPECT_TRUE (wellFormed (run.notes));
    }
}

// A program-change status followed by a byte with its top bit set is not a complete program
// change; it must neither switch nor keep the valid one after it from counting.
TEST (PatternSwitch, MalformedProgramChangesAreIgnored)
{
    PlaybackHarness h;
    useBank (h, switchingBank (120));
    // The host plays from 0.5, so the switch waits for the bar line at 4.0, past these two blocks,
    // and shows as pending.
    h.host.report (0.5, 120.0, true);
    h.run (512);
    const juce::uint8 statusAsProgram[] = { 0xC0, 0x81 };
    h.midi.clear();
    h.midi.addEvent (statusAsProgram, 2, 10);
    h.midi.addEvent (juce::MidiMessage::programChange (1, 1), 20);
    h.run (512);
    EXPECT_EQ (h.processor.playbackStatus().pendingPattern, 1) << "the well-formed program change after it still counts";

    h.midi.clear();
    // On its own the malformed message leaves the waiting switch as it was.
    h.midi.addEvent (statusAsProgram, 2, 10);
    h.run (512);
    EXPECT_EQ (h.processor.playbackStatus().pendingPattern, 1);
}

// Pattern 5 is not filled by switchingBank: switching to it ends the notes at the bar line while
// the transport still plays, and a filled pattern chosen later resumes at the following bar line.
TEST (PatternSwitch, AnEmptyPatternPlaysNothing)
{
    PlaybackHarness h;
    useBank (h, switchingBank (120));
    HostRun run { h, 120.0, 512 };
    const double bar = 4.0;
    const double start = 3.0;
    h.setParameter (tavro::parameters::pattern.id, 5.0f); // F, empty
    // Chosen before the first block at 3.0, the switch waits for the bar line at 4.0, sample
    // 24000.
    run.block (start);
    EXPECT_EQ (h.processor.playbackStatus().pendingPattern, 5);
    // Eight quarter notes, positions 3.0 to 11.0.
    while (run.sample < sampleAt (8.0, 120.0))
        run.block (start + (double) run.sample / 24000.0);

    const auto barSample = sampleAt (bar - start, 120.0);
    EXPECT_EQ (h.processor.playbackStatus().playingPattern, 5);
    EXPECT_TRUE (h.processor.playbackStatus().playing);
    EXPECT_GT (lastNoteOn (run.notes, c3), 0);
    for (const auto& n : run.notes)
        if (n.sample > barSample)
            ADD_FAILURE() << "sent after the switch to an empty pattern: " << n;
    EXPECT_TRUE (wellFormed (run.notes)) << "the notes under way end at the bar line";

    h.setParameter (tavro::parameters::pattern.id, 2.0f);
    // Four more quarter notes from position 11.0; the next bar line is 12.0, sample 216000.
    const auto back = run.sample;
    while (run.sample < back + sampleAt (4.0, 120.0))
        run.block (start + (double) run.sample / 24000.0);
    EXPECT_EQ (firstNoteOn (run.notes, a3), sampleAt (12.0 - start, 120.0)) << "a filled pattern plays again from the next bar line";
}

TEST (PatternSwitch, TheWholeBankIsHandedOverAndKeysSteerThePlayingPattern)
{
    PlaybackHarness h;
    auto bank = switchingBank (120);
    // B becomes a pattern of degree 0 alone, so its one note shows the root its key gives.
    bank.patterns[1] = phraseOf (16, repeated ("0", 16));
    bank.patterns[1].key = 5; // F: its root is F3, 53
    useBank (h, bank);
    // Chosen while the host is stopped at 0.0, B plays at once, so the next block starts with it.
    h.setParameter (tavro::parameters::pattern.id, 1.0f);
    h.host.report (0.0, 120.0, false);
    h.run (512);

    HostRun run { h, 120.0, 512 };
    run.block (1.0);
    // The host jumps to 1.0 and plays; B's degree 0 in F sounds on sample 0 as 53, not C3.
    EXPECT_EQ (noteOnsOf (run.notes), (std::vector<SentNote> { { 0, 1, 53, vn::plainVelocity, true } }));

    // Editing the pattern that plays, which is not the selected one, reaches the audio thread.
    bank.patterns[1] = phraseOf (16, repeated ("2", 16));
    bank.patterns[1].key = 5;
    // The bank is handed over while the run plays, with A still selected since bankOf chose index
    // 0; the next block must already use B's new steps.
    useBank (h, bank);
    run.notes.clear();
    run.block (2.0);
    // Degree 2 over F3 is 57, sounding on the second block's first sample, 512.
    EXPECT_EQ (noteOnsOf (run.notes), (std::vector<SentNote> { { 512, 1, 57, vn::plainVelocity, true } }));

    // A key transposes from the root of the pattern that plays.
    h.setParameter (tavro::parameters::midiInput.id, (float) MidiInputMode::transpose);
    // Key 55 is two semitones above B's root 53, so the shift is 2 and degree 2 comes out as 57 +
    // 2 = 59.
    run.input.addEvent (juce::MidiMessage::noteOn (1, 53 + 2, (juce::uint8) 100), 0);
    run.notes.clear();
    run.block (3.0);
    EXPECT_EQ (noteOnsOf (run.notes), (std::vector<SentNote> { { 1024, 1, 59, vn::plainVelocity, true } }));
    EXPECT_EQ (h.processor.playbackStatus().inputShift, 2);
}

// The chain of these tests: A twice (16 steps), B (32 steps), C (64 steps), 32 quarter notes.
vn::PatternBank chainBank()
{
    auto a = phraseOf (16, "0 1s 2 3a 4s 2 0 0r 5 4 3s 2 1 0a 0r 0", 80);
    auto b = phraseOf (32, repeated ("2 4s 5 0r", 8), 90);
    auto c = phraseOf (64, repeated ("4a 3 2s 1", 16), 60, 20);
    // The first entry plays A twice and the others once each, so entries end at 8, 16 and 32
    // quarter notes, where the chain returns to A.
    return bankOf ({ { 0, a }, { 1, b }, { 2, c } }, { { 0, 2 }, { 1, 1 }, { 2, 1 } });
}

// One harness is relocated through every position in turn; after four blocks at each, the status
// must show the entry, pass and pattern, and the note-ons must match the pattern played alone from
// the same point.
TEST (ChainPlayback, HostPositionsLandInTheirEntryPassAndBar)
{
    struct Case
    {
        double ppq;
        int entry, pass, pattern;
        double patternPosition;
    };
    // One host, located from each position to the next.
    const Case cases[] = {
        { 0.0, 0, 0, 0, 0.0 },   { 5.0, 0, 1, 0, 1.0 },    { 8.0, 1, 0, 1, 0.0 },    { 15.5, 1, 0, 1, 7.5 },
        { 16.0, 2, 0, 2, 0.0 },  { 31.75, 2, 0, 2, 15.75 }, { 32.0, 0, 0, 0, 0.0 },   { 69.0, 0, 1, 0, 1.0 },
        { -4.0, 2, 0, 2, 12.0 }, { 7.0, 0, 1, 0, 3.0 },    { 1000.25, 1, 0, 1, 0.25 },
    };

    // Positions wrap at the chain's 32 quarter notes: 69.0 is 5.0, A's second pass at 1.0; -4.0 is
    // 28.0, 12 into C; 1000.25 is 8.25, 0.25 into B.
    PlaybackHarness h;
    const auto bank = chainBank();
    useBank (h, bank);
    h.setParameter (tavro::parameters::chain.id, 1.0f);
    HostRun run { h, 120.0, 256 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "located at " << c.ppq);
        const auto from = run.notes.size();
        // Four 256-sample blocks from the located position, each reported where the one before
        // ended.
        for (int block = 0; block < 4; ++block)
            run.block (c.ppq + block * 256.0 / 24000.0);
        const auto s = h.processor.playbackStatus();
        EXPECT_EQ (s.chainEntry, c.entry);
        EXPECT_EQ (s.chainPass, c.pass);
        EXPECT_EQ (s.playingPattern, c.pattern);
        EXPECT_EQ (s.pendingPattern, none);
        // The expected phrase position is three blocks past the located one, where the fourth
        // block begins.
        EXPECT_NEAR (s.phrasePosition, c.patternPosition + 3 * 256.0 / 24000.0, 1e-9);

        // What sounds from the located position is the entry's pattern alone from there.
        tavro::Sequencer alone;
        std::vector<SentNote> expected;
        // The pattern alone starts at its position within the pass plus one pattern length per
        // earlier pass; A's second pass at 1.0 starts at 5.0.
        for (const auto& e : playSpans (alone, bank.patterns[(size_t) c.pattern], c.patternPosition + c.pass * bank.patterns[(size_t) c.pattern].quarterNotes(),
                                        4 * 256, 1.0 / 24000.0, 256))
            if (e.velocity > 0)
                expected.push_back ({ (int) (e.sample + run.sample - 4 * 256), 1, e.note, e.velocity, true });
        // Only the note-ons of this location's four blocks are compared.
        EXPECT_EQ (noteOnsOf ({ run.notes.begin() + (long) from, run.notes.end() }), expected);
    }
    run.stop();
    EXPECT_TRUE (wellFormed (run.notes));
}

// The notes of `bank`'s chain from position 0 for `samples` at a steady tempo: each entry is its
// pattern played alone from the entry's start, its passes seamless, the notes it leaves
// sounding ended where the next entry begins.
std::vector<SentNote> chainAlone (const vn::PatternBank& bank, double bpm, int64_t samples)
{
    std::vector<SentNote> notes;
    double entryStart = 0.0;
    // Walks entries from position 0, wrapping to the first after the last, until an entry would
    // start at or past `samples`; chainLength must be above zero.
    for (int entry = 0; sampleAt (entryStart, bpm) < samples; entry = (entry + 1) % bank.chainLength)
    {
        const auto& pattern = bank.patterns[(size_t) bank.chain[(size_t) entry].pattern];
        const double entryEnd = entryStart + bank.entryQuarterNotes (entry);
        const auto first = sampleAt (entryStart, bpm);
        // An entry covers the samples from the first at or after its start to the first at or
        // after its end, cut at `samples`, so neighbouring entries share no sample.
        const auto last = std::min (sampleAt (entryEnd, bpm), samples);
        tavro::Sequencer alone;
        const double bps = beatsPerSample (bpm);
        // The pattern is played from the position of the entry's first sample relative to the
        // entry's start, which can lie a fraction of a sample past it.
        auto events = playSpans (alone, pattern, (double) first * bps - entryStart, last - first, bps);
        // An entry ending inside the run gets one more one-sample call at its end sample, and the
        // events it yields are recorded as note-offs there, before the next entry's notes.
        if (last < samples)
        {
            alone.process (pattern, (double) last * bps - entryStart, bps, 1, false);
            for (int i = 0; i < alone.eventCount; ++i)
                events.push_back ({ last - first, alone.events[(size_t) i].note, 0 });
        }
        for (const auto& e : events)
            notes.push_back ({ (int) (first + e.sample), 1, e.note, e.velocity, true });
        entryStart = entryEnd;
    }
    return notes;
}

// Plays the chain for 40 quarter notes, through its end and back into A, and compares every event
// with chainAlone, following the host and on the local transport.
TEST (ChainPlayback, EntriesPlayEndToEndThroughTheLoop)
{
    struct Case
    {
        const char* name;
        bool follow;
        double bpm;
        int blockSize;
    };
    const Case cases[] = {
        { "following the host at 120 BPM in 480-sample blocks", true, 120.0, 480 },
        { "following the host at 151 BPM in 1024-sample blocks", true, 151.0, 1024 },
        { "following the host at 100 BPM in 97-sample blocks", true, 100.0, 97 },
        { "the local transport at the patterns' 100 BPM in 512-sample blocks", false, 100.0, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlaybackHarness h;
        auto bank = chainBank();
        // Every pattern's tempo is set to the case's BPM, the tempo the local transport plays at.
        for (auto& pattern : bank.patterns)
            pattern.tempo = (int) c.bpm;
        useBank (h, bank);
        h.setParameter (tavro::parameters::chain.id, 1.0f);
        h.setParameter (tavro::parameters::follow.id, c.follow ? 1.0f : 0.0f);
        if (! c.follow)
            h.processor.requestTransport (TavroProcessor::TransportRequest::play);

        HostRun run { h, c.bpm, c.blockSize };
        // Rounded down to whole blocks: at 120 BPM, 40 quarter notes are 960000 samples, exactly
        // 2000 blocks of 480.
        const auto samples = sampleAt (40.0, c.bpm) / c.blockSize * c.blockSize; // through the loop into the first entry
        while (run.sample < samples)
            run.block ((double) run.sample * beatsPerSample (c.bpm));
        const auto expected = chainAlone (bank, c.bpm, samples);
        EXPECT_EQ (run.notes.size(), expected.size());
        // Only the first differing event is reported.
        for (size_t i = 0; i < std::min (run.notes.size(), expected.size()); ++i)
            if (! (run.notes[i] == expected[i]))
            {
                ADD_FAILURE() << "event " << i << " is " << run.notes[i] << ", alone " << expected[i];
                break;
            }
        if (! c.follow)
            h.processor.requestTransport (TavroProcessor::TransportRequest::stop);
        run.stop();
        EXPECT_TRUE (wellFormed (run.notes));
    }
}

// A host loop from 6.0 to 10.0 jumps back each pass; each pass, counted from its own start, must
// send the same note-ons, including the move from A's entry into B's at 8.0.
TEST (ChainPlayback, AHostLoopReplaysTheSameBars)
{
    PlaybackHarness h;
    useBank (h, chainBank());
    h.setParameter (tavro::parameters::chain.id, 1.0f);
    HostRun run { h, 120.0, 512 };
    const double loopStart = 6.0, loopEnd = 10.0; // across the end of the first entry
    // 96000 samples at 120 BPM; with 512-sample blocks a pass is 188 blocks, the last reaching
    // past 10.0.
    const auto loopSamples = sampleAt (loopEnd - loopStart, 120.0);

    std::vector<std::vector<SentNote>> passes;
    for (int pass = 0; pass < 3; ++pass)
    {
        const auto from = run.notes.size();
        const auto passStart = run.sample;
        for (int64_t done = 0; done < loopSamples; done += 512)
            run.block (loopStart + (double) done / 24000.0);
        EXPECT_EQ (h.processor.playbackStatus().chainEntry, 1) << "the loop reaches the second entry";
        std::vector<SentNote> ons;
        for (const auto& n : noteOnsOf ({ run.notes.begin() + (long) from, run.notes.end() }))
            ons.push_back ({ n.sample - (int) passStart, n.channel, n.note, n.velocity, true });
        passes.push_back (ons);
    }
    EXPECT_EQ (passes[1], passes[0]);
    EXPECT_EQ (passes[2], passes[0]);
    run.stop();
    EXPECT_TRUE (wellFormed (run.notes));
}

// The tempo drops from 120 to 90 BPM in the first entry's second pass; the entry must still end at
// position 8.0, its sample counted at the new tempo.
TEST (ChainPlayback, ATempoChangeMovesTheEntryEndWithTheMusic)
{
    PlaybackHarness h;
    useBank (h, chainBank());
    h.setParameter (tavro::parameters::chain.id, 1.0f);
    HostRun run { h, 120.0, 512 };
    double ppq = 6.0;
    // 47 blocks at 120 BPM reach 6.0 + 24064 / 24000, just past 7.0.
    while (ppq < 7.0)
    {
        run.block (ppq);
        ppq += 512.0 / 24000.0;
    }
    run.bpm = 90.0;
    const auto changedAt = run.sample;
    const double changedPosition = ppq;
    while (ppq < 9.0)
    {
        run.block (ppq);
        // At 90 BPM a sample is 1/32000 quarter note.
        ppq += 512.0 * beatsPerSample (90.0);
    }
    // 8.0 lies 1 - 64/24000 quarter notes after the change, 31914.67 samples at 90 BPM, so B
    // starts at 24064 + 31915 = 55979.
    const auto entryEnd = changedAt + sampleAt (8.0 - changedPosition, 90.0);
    EXPECT_EQ (firstNoteOn (run.notes, e3, changedAt), entryEnd) << "B's first note where the first entry ends";
    EXPECT_LT (lastNoteOn (run.notes, c3), entryEnd);
    EXPECT_EQ (h.processor.playbackStatus().chainEntry, 1);
    run.stop();
    EXPECT_TRUE (wellFormed (run.notes));
}

// With the chain on it decides the pattern over the chosen one; turning it off leaves its pattern
// playing until the next bar line, where the chosen pattern takes over.
TEST (ChainPlayback, SwitchingTheChainOffReturnsToTheChosenPatternAtABarLine)
{
    PlaybackHarness h;
    auto bank = switchingBank (120);
    bank.chain[0] = { 0, 1 };
    bank.chain[1] = { 1, 1 };
    // A then B, one pass each, 16 quarter notes in all, so position 9.0 falls in B.
    bank.chainLength = 2;
    useBank (h, bank);
    h.setParameter (tavro::parameters::pattern.id, 2.0f);
    h.setParameter (tavro::parameters::chain.id, 1.0f);
    HostRun run { h, 120.0, 512 };
    run.block (9.0);
    EXPECT_EQ (h.processor.playbackStatus().playingPattern, 1) << "the chain rules while it is on";
    EXPECT_EQ (h.processor.playbackStatus().chainEntry, 1);

    h.setParameter (tavro::parameters::chain.id, 0.0f);
    // In the block after the change the chain entry is already gone, but the switch to C waits.
    run.block (9.0 + (double) run.sample / 24000.0);
    EXPECT_EQ (h.processor.playbackStatus().chainEntry, none);
    EXPECT_EQ (h.processor.playbackStatus().playingPattern, 1) << "until the next bar line";
    EXPECT_EQ (h.processor.playbackStatus().pendingPattern, 2);
    // Runs to position 13.0, past the bar line at 12.0, sample 72000.
    while (run.sample < sampleAt (4.0, 120.0))
        run.block (9.0 + (double) run.sample / 24000.0);

    EXPECT_EQ (h.processor.playbackStatus().playingPattern, 2);
    const auto bar = sampleAt (12.0 - 9.0, 120.0);
    EXPECT_EQ (firstNoteOn (run.notes, a3), bar) << "C from the bar line";
    // B from 9.0 to 12.0 is in its first half, playing E3 up to the bar line.
    EXPECT_GT (lastNoteOn (run.notes, e3), 0);
    EXPECT_LT (lastNoteOn (run.notes, e3), bar);
    run.stop();
    EXPECT_TRUE (wellFormed (run.notes));
}

// A bank with no chain entries plays the chosen pattern even with the chain parameter on.
TEST (ChainPlayback, AChainWithoutEntriesIsTheChainOff)
{
    PlaybackHarness h;
    auto bank = chainBank();
    bank.chainLength = 0;
    useBank (h, bank);
    h.setParameter (tavro::parameters::pattern.id, 2.0f);
    h.setParameter (tavro::parameters::chain.id, 1.0f);
    h.host.report (1.0, 120.0, false);
    h.run (512);
    HostRun run { h, 120.0, 512 };
    run.block (1.0);
    EXPECT_EQ (h.processor.playbackStatus().chainEntry, none);
    EXPECT_EQ (h.processor.playbackStatus().playingPattern, 2);
    // C at 1.0 is on step 4, which sounds G3 on the block's first sample.
    EXPECT_EQ (firstNoteOn (run.notes, g3), 0);
}

/*
 * Tests of the export panel's file actions, its dialogs' starting files and folders, and the
 * drag-to-track gesture. Each test calls completeFileAction with the file a dialog would have
 * returned, where an empty juce::File stands for a cancel, and then checks the status line, how
 * long that line is held, the files on disk, and a Snapshot of the melodies and undo and redo
 * histories. FileActions gives each test a scratch folder and a settings set that holds the
 * dialogs' folder. ChainExport adds a chained bank, DialogStart points HOME at a scratch home,
 * DragGesture counts drag starts, and MidiDrag points TMPDIR at the scratch folder.
 */
#include "DesktopAtoms.h"
#include "DialogFolder.h"
#include "EditorHarness.h"
#include "MelodyMidi.h"
#include "MidiReadBack.h"
#include "PersistenceSupport.h"

#include <cstdlib>

// Found by argument-dependent lookup, so in the action's own namespace.
namespace tavro
{
// Google Test prints a failing case's action through this operator. The array is indexed by the
// enum's underlying value, so its order must follow the enum's order.
static std::ostream& operator<< (std::ostream& out, ExportPanel::FileAction action)
{
    const char* names[] = { "save MIDI", "save phrase", "open phrase", "save bank", "open bank" };
    return out << names[(size_t) action];
}
} // namespace tavro

namespace
{

// The file dialog opens a real window; it must outlive every test's framework connection.
const DesktopAtoms desktopAtoms;

// The two outcome texts that every action shows; about() appends the file's name to each.
const juce::String succeeded = "Saved / loaded successfully";
const juce::String failed = "File operation failed; phrase preserved.";

// The outcome's message with the name of the file it was about.
juce::String about (const juce::String& message, const juce::File& file)
{
    // For example, succeeded about a file "take.mid" gives "Saved / loaded successfully
    // (take.mid)".
    return message + " (" + file.getFileName() + ")";
}

using Action = tavro::ExportPanel::FileAction;
// Short names let the case tables and loops read as actions.
constexpr auto saveMidi = Action::saveMidi;
constexpr auto savePhrase = Action::savePhrase;
constexpr auto openPhrase = Action::openPhrase;

// mido's reading of a MIDI file, one event a line (see dump_midi.py).
juce::StringArray readMidi (const juce::File& file)
{
    juce::StringArray lines;
    // The lines go into a StringArray so that the tests can use contains and joinIntoString on
    // them.
    for (const auto& line : readBack ({ file }))
        lines.add (line);
    return lines;
}

// A set_tempo event at tick 0 gives microseconds per quarter note, using integer division: 120 BPM
// gives 500000, and 129 gives 465116 after the fraction is dropped.
juce::String tempoLine (int bpm) { return "0 set_tempo " + juce::String (60000000 / bpm); }

struct FileActions : EditorHarness
{
    // A random 64-bit hex suffix keeps each fixture's folder apart from others in the temp
    // directory.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tavro-file-actions-" + juce::String::toHexString (juce::Random().nextInt64()));
    // Where the dialogs' folder is kept, as the stand-alone app's settings keep it; each test
    // starts as a first launch.
    juce::PropertySet settings;

    // The settings must be attached before the harness opens its editor, so that the editor reads
    // its starting folder from this empty set, as on a first launch.
    void SetUp() override
    {
        tavro::dialogFolder::keepIn (&settings);
        EditorHarness::SetUp();
        // If the harness failed to set up, there is no editor to test, and the folder is not made.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // The settings are detached before the fixture and its PropertySet are destroyed.
        tavro::dialogFolder::keepIn (nullptr);
        folder.deleteRecursively();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::String status() const { return statusLine().getText(); }

    // Everything an action may change, to show that a failure changed none of it.
    struct Snapshot
    {
        // working is the editor's copy of the melody and live is the processor's; undo and redo
        // hold whole banks.
        vn::Melody working, live;
        std::vector<vn::PatternBank> undo, redo;

        bool operator== (const Snapshot& o) const
        {
            // Every field must match, so a failed action that touched either melody or either
            // history shows up.
            return working == o.working && live == o.live && undo == o.undo && redo == o.redo;
        }
    };

    Snapshot snapshot() const
    {
        const auto& editing = editor->editing();
        return { editing.melody(), processor.melody(), editing.undoHistory(), editing.redoHistory() };
    }

    // Puts a bank into the processor the way a restored host state does, and lets the editor
    // adopt it on its next tick.
    void adoptBank (const vn::PatternBank& adopted)
    {
        // An ASSERT inside a helper ends only the helper; the calling test goes on, and the
        // failure is recorded.
        ASSERT_TRUE (processor.setBank (adopted));
        // One tick of the editor's poll is what makes the editor take up the processor's new bank.
        editor->timerCallback();
        ASSERT_EQ (editor->editing().bank(), adopted);
    }

    void switchChain (bool on)
    {
        // The click toggles the button, so it is made only when the state differs; calling this
        // with the current state does nothing.
        if (named<juce::ToggleButton> ("CHAIN").getToggleState() != on)
            click ("CHAIN");
        // The toggle must reach the host parameter and not stay only on the button.
        ASSERT_EQ (processor.parameterValues().chain(), on);
    }

    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock bytes;
        // On a read failure the path is reported and an empty block is returned, so the caller's
        // comparison fails as well.
        EXPECT_TRUE (f.loadFileAsData (bytes)) << f.getFullPathName();
        return bytes;
    }
};

} // namespace

TEST_F (FileActions, ButtonsAreWiredToTheirActions)
{
    // captioned looks a button up by its text; the name and tooltip checks show that the right
    // button was found.
    EXPECT_EQ (captioned ("SAVE MIDI").getName(), "SAVE MIDI");
    EXPECT_EQ (captioned ("SAVE MIDI").getTooltip(), "Save this melody as a MIDI file at the tempo in use, for any DAW "
                                                     "or synth. With the chain on, saves the whole chain.");
    EXPECT_EQ (captioned ("DRAG MIDI").getTooltip(), "Drag this melody as a MIDI file onto a DAW instrument track. SAVE "
                                                     "MIDI is the fallback. With the chain on, drags the whole chain.");

    // A click starts the dialog, which runs asynchronously: the chooser exists and nothing else changed.
    const auto before = snapshot();
    for (auto* caption : { "SAVE MIDI", "SAVE PHRASE", "OPEN PHRASE" })
    {
        // Each caption starts from a closed dialog, so dialogOpen can only be true because of this
        // click.
        exportPanel().closeDialog();
        captioned (caption).triggerClick();
        // The chooser is launched asynchronously, so queued messages must run before it exists.
        deliverPendingMessages();
        EXPECT_TRUE (exportPanel().dialogOpen()) << caption;
    }
    exportPanel().closeDialog();
    // Opening the three dialogs writes nothing and changes neither the melodies nor the histories.
    EXPECT_TRUE (snapshot() == before);
}

TEST_F (FileActions, CancelledDialogDoesNothingAndShowsNothing)
{
    // A first tick puts the tempo line in place, so the captured line and hold time are the ones a
    // cancel must keep.
    editor->timerCallback();
    const auto line = status();
    const auto until = editor->statusHeldUntil();
    const auto before = snapshot();

    for (const auto action : { saveMidi, savePhrase, openPhrase })
    {
        // An empty File is what a cancelled chooser returns; it must not reach the status line,
        // its hold, the phrase or the disk.
        exportPanel().completeFileAction (action, juce::File());
        EXPECT_EQ (status(), line) << action;
        EXPECT_EQ (editor->statusHeldUntil(), until) << action;
        EXPECT_TRUE (snapshot() == before) << action;
    }
    // Nothing at all was written into the scratch folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (FileActions, SaveMidiWritesTheWorkingPhraseAtThePlaybackTempoUnderAMidName)
{
    struct Case { const char* chosen; double playbackTempo; int written; };
    // Each chosen name is written as .mid: "take" gains the extension and "take.txt" loses its
    // own. Tempos round and limit as in ExportTempoIsRoundedAndLimited, e.g. 300 becomes 240 and
    // 20 becomes 40.
    const Case cases[] = {
        { "take", 128.6, 129 },
        { "take.txt", 300.0, 240 },
        { "loop.mid", 20.0, 40 },
        { "half", 127.5, 128 },
    };

    const auto phraseTempo = editor->editing().melody().tempo;
    for (const auto& c : cases)
    {
        processor.report ([&] (tavro::PlaybackStatus& s) { s.tempo = c.playbackTempo; });
        const auto chosen = file (c.chosen);
        const auto expected = chosen.withFileExtension ("mid");
        // Deleting the file first makes the existence check prove that this case wrote it.
        expected.deleteFile();

        const auto started = now();
        exportPanel().completeFileAction (saveMidi, chosen);

        EXPECT_EQ (status(), about (succeeded, expected)) << c.chosen;
        EXPECT_TRUE (statusHeldForFiveSecondsSince (started));
        ASSERT_TRUE (expected.existsAsFile()) << c.chosen;
        // When the extension was added or replaced, the name as chosen must not appear on disk
        // beside the .mid file.
        if (chosen != expected)
        {
            EXPECT_FALSE (chosen.exists()) << c.chosen;
        }

        const auto events = readMidi (expected);
        EXPECT_TRUE (events.contains (tempoLine (c.written))) << c.chosen << "\n" << events.joinIntoString ("\n");

        // The first sounding step of the working phrase is the first note in the file.
        int count = 0;
        int step = 0;
        // chord fills count, and the left side of && runs first, so count is fresh when it is
        // read; steps with no note and a count of zero are skipped.
        while (editor->editing().melody().chord (step, count)[0] == 0 && count == 0)
            ++step;
        const auto firstNote = editor->editing().melody().chord (step, count)[0];
        EXPECT_TRUE (events.joinIntoString ("\n").contains (" note_on 1 " + juce::String (firstNote) + " ")) << c.chosen;
    }

    // The export's tempo goes only into the file; the phrase's own tempo stays in both copies.
    EXPECT_EQ (editor->editing().melody().tempo, phraseTempo);
    EXPECT_EQ (processor.melody().tempo, phraseTempo);
}

TEST_F (FileActions, ExportTempoIsRoundedAndLimited)
{
    struct Case { double playback; int exported; };
    // The tempo is rounded to the nearest integer with halves up (127.5 gives 128, 239.5 gives
    // 240) and limited to 40 to 240 (39.4 gives 40, 300 gives 240).
    const Case cases[] = { { 128.6, 129 }, { 300.0, 240 }, { 20.0, 40 }, { 145.0, 145 }, { 127.5, 128 }, { 239.5, 240 }, { 39.4, 40 } };
    for (const auto& c : cases)
        EXPECT_EQ (tavro::ExportPanel::exportTempo (c.playback), c.exported) << c.playback;
}

namespace
{

// Two patterns of different lengths and tempi, chained C twice then A, with C selected.
struct ChainExport : FileActions
{
    // Pattern slots 0 and 2; slot 1 stays empty.
    static constexpr int A = 0, C = 2;
    vn::PatternBank bank;

    void SetUp() override
    {
        FileActions::SetUp();
        if (HasFatalFailure())
            return;
        bank.patterns[A] = phraseWith ([] (vn::Melody& m) { m.tempo = 120; });
        // C is rebuilt from seed 99 as 16 steps at 100 BPM, so its length and tempo differ from
        // A's.
        bank.patterns[C] = phraseWith ([] (vn::Melody& m) { m.seed = 99; m.length = 16; m.tempo = 100; m.generate (false); });
        bank.filled[A] = bank.filled[C] = true;
        bank.selected = C;
        // Each entry pairs a pattern slot with the count that the fixture's comment reads as
        // "twice" and "once"; chainLength says how many entries are in use.
        bank.chain[0] = { C, 2 };
        bank.chain[1] = { A, 1 };
        bank.chainLength = 2;
        adoptBank (bank);
    }

    // What the writers themselves make of the chain and of the selected pattern.
    juce::MemoryBlock chainBytes (int tempo)
    {
        // The export sets the first entry's pattern, C, to the tempo in use on a copy of the bank,
        // so the reference is built the same way.
        auto exported = bank;
        exported.patterns[C].tempo = tempo;
        return written ([&] (const juce::File& f) { return vn::writeChainMidi (exported, f); });
    }

    // With the chain off, the selected pattern C is written alone at the given tempo.
    juce::MemoryBlock phraseBytes (int tempo)
    {
        auto exported = bank.patterns[C];
        exported.tempo = tempo;
        return written ([&] (const juce::File& f) { return vn::writeMelodyMidi (exported, f); });
    }

    template <typename Write>
    juce::MemoryBlock written (Write&& write)
    {
        // Both references reuse expected.mid, so each call overwrites the last one.
        const auto f = file ("expected.mid");
        EXPECT_TRUE (write (f));
        return bytesOf (f);
    }
};

} // namespace

// With the chain on, the file holds the chain, at the host's tempo when TAVRO follows it and
// else at the first entry's own; with it off, or with no entries, the selected pattern as ever.
TEST_F (ChainExport, SaveMidiWritesTheChainWhileItIsOn)
{
    struct Case { const char* what; bool chain; int entries; bool following; double playbackTempo; bool writesChain; int tempo; };
    // Not following, the chain plays at C's own 100 BPM whatever the host reports. Following, 87.6
    // rounds to 88. With the chain off or with zero entries, the host's 133 is used for the
    // selected pattern alone.
    const Case cases[] = {
        { "chain on", true, 2, false, 133.0, true, 100 },
        { "chain on, following the host", true, 2, true, 87.6, true, 88 },
        { "chain off", false, 2, false, 133.0, false, 133 },
        { "chain on without entries", true, 0, false, 133.0, false, 133 },
    };
    for (const auto& c : cases)
    {
        // Entries and chain state are set again before each case, since every case adopts the same
        // fixture bank.
        bank.chainLength = c.entries;
        adoptBank (bank);
        switchChain (c.chain);
        processor.report ([&] (tavro::PlaybackStatus& s) { s.following = c.following; s.tempo = c.playbackTempo; });

        const auto saved = file ("take.mid");
        // Choosing "take" must save take.mid, which is the file whose bytes are compared.
        exportPanel().completeFileAction (saveMidi, file ("take"));
        EXPECT_EQ (status(), about (succeeded, saved)) << c.what;
        // Comparing whole files with the writers' output covers everything written, not only the
        // tempo line that is checked next.
        EXPECT_EQ (bytesOf (saved), c.writesChain ? chainBytes (c.tempo) : phraseBytes (c.tempo)) << c.what;
        EXPECT_TRUE (readMidi (saved).contains (tempoLine (c.tempo))) << c.what;
    }
    // The tempo written into the file is applied to a copy; the processor's bank keeps C at 100.
    EXPECT_EQ (processor.bank(), bank) << "the export leaves the tempi as they are";
}

// mido's reading of the saved chain: C's notes, then C's again a bar later, then A's.
TEST_F (ChainExport, SavedChainHoldsEachEntryAtItsPlace)
{
    switchChain (true);
    const auto notesOf = [] (const juce::StringArray& lines, int from)
    {
        // Each note line keeps its text from the first space on, and its leading tick number is
        // moved later by from.
        juce::StringArray notes;
        for (const auto& line : lines)
            if (line.contains (" note_"))
                notes.add (juce::String (line.getIntValue() + from) + line.fromFirstOccurrenceOf (" ", true, false));
        return notes;
    };

    exportPanel().completeFileAction (saveMidi, file ("chain.mid"));
    for (const int p : { A, C })
        ASSERT_TRUE (vn::writeMelodyMidi (bank.patterns[(size_t) p], file ("pattern" + juce::String (p) + ".mid")));
    const auto a = readMidi (file ("pattern0.mid")), c = readMidi (file ("pattern2.mid"));

    auto expected = notesOf (c, 0);
    // C is 16 steps and takes 3840 ticks, so its repeat starts at 3840 and A at 7680.
    expected.addArray (notesOf (c, 3840));
    expected.addArray (notesOf (a, 7680));
    const auto chain = readMidi (file ("chain.mid"));
    EXPECT_EQ (notesOf (chain, 0), expected);
    // The track ends at 15360, which is A's start at 7680 plus A's own 7680 ticks, twice C's.
    EXPECT_TRUE (chain.contains ("15360 end_of_track")) << chain.joinIntoString ("\n");
}

TEST_F (ChainExport, TheMidiDialogSuggestsTheChainsNameWhileItIsOn)
{
    const auto phraseName = exportPanel().startingFile (saveMidi).getFileName();
    // The phrase's own suggested name is the one the chain name replaces and that comes back
    // afterwards.
    ASSERT_TRUE (phraseName.startsWith ("TAVRO-")) << phraseName;

    switchChain (true);
    EXPECT_EQ (exportPanel().startingFile (saveMidi).getFileName(), "TAVRO-chain.mid");
    // The chain changes only the MIDI suggestion; the phrase suggestion is still the phrase's name
    // with .tavro.
    EXPECT_EQ (exportPanel().startingFile (savePhrase).getFileName(), phraseName.replace (".mid", ".tavro"));

    switchChain (false);
    EXPECT_EQ (exportPanel().startingFile (saveMidi).getFileName(), phraseName);
}

TEST_F (FileActions, SavePhraseWritesTheProcessorPhraseUnderATavroName)
{
    for (auto* name : { "idea", "idea.txt", "idea.tavro" })
    {
        // Every chosen name ends up as idea.tavro: the extension is added, replaced, or kept.
        const auto target = file (name).withFileExtension ("tavro");
        target.deleteFile();
        exportPanel().completeFileAction (savePhrase, file (name));
        EXPECT_EQ (status(), about (succeeded, target)) << name;
        ASSERT_TRUE (target.existsAsFile()) << name;
        // The name "idea.txt", as chosen, is never created on disk.
        EXPECT_FALSE (file ("idea.txt").exists());

        // A separate processor loading the file proves that it holds the processor's melody.
        TavroProcessor other;
        ASSERT_TRUE (other.loadPhrase (target));
        EXPECT_EQ (other.melody(), processor.melody());
    }
}

TEST_F (FileActions, OpenPhraseIsOneUndoStepAndShowsTheLoadedSettings)
{
    // Settings that differ from the defaults let the controls' values show that the loaded phrase
    // reached them.
    const auto saved = phraseWith ([] (vn::Melody& m) { m.scale = vn::phrygian; m.length = 16; m.tempo = 132; });
    adopt (saved);
    exportPanel().completeFileAction (savePhrase, file ("saved.tavro"));

    click ("GENERATE");
    const auto generated = editor->editing().melody();
    // The generated phrase must differ from the saved one, or the undo checks below could not tell
    // them apart.
    ASSERT_NE (generated, saved);
    ASSERT_EQ (editor->editing().undoHistory().size(), 1u);

    exportPanel().completeFileAction (openPhrase, file ("saved.tavro"));
    EXPECT_EQ (status(), about (succeeded, file ("saved.tavro")));
    EXPECT_EQ (editor->editing().melody(), saved);
    EXPECT_EQ (processor.melody(), saved);
    // Opening adds a single undo entry on top of GENERATE's, and that entry holds the generated
    // phrase.
    ASSERT_EQ (editor->editing().undoHistory().size(), 2u);
    EXPECT_EQ (editor->editing().undoHistory().back().selectedPattern(), generated);
    EXPECT_TRUE (editor->editing().redoHistory().empty());
    EXPECT_TRUE (button ("UNDO").isEnabled());
    EXPECT_FALSE (button ("REDO").isEnabled());
    // The combo boxes and the tempo slider show the loaded phrygian scale, 16-step length and 132
    // BPM.
    EXPECT_EQ (named<juce::ComboBox> ("SCALE").getSelectedId(), 4);
    EXPECT_EQ (named<juce::ComboBox> ("PHRASE LENGTH").getSelectedId(), 1);
    EXPECT_EQ ((int) named<juce::Slider> ("MANUAL TEMPO").getValue(), 132);

    // Undo and redo move both the editor's and the processor's melodies; a second redo with
    // nothing left does nothing.
    click ("UNDO");
    EXPECT_EQ (editor->editing().melody(), generated);
    EXPECT_EQ (processor.melody(), generated);
    click ("REDO");
    EXPECT_EQ (editor->editing().melody(), saved);
    click ("REDO");
    EXPECT_EQ (editor->editing().melody(), saved) << "nothing more to redo";
}

TEST_F (FileActions, OpenPhraseDoesNotTrimAFullHistory)
{
    ASSERT_TRUE (processor.savePhrase (file ("p.tavro")));
    // A hundred GENERATE clicks make one hundred undo entries, as the next assert requires.
    for (int i = 0; i < 100; ++i)
        click ("GENERATE");
    ASSERT_EQ (editor->editing().undoHistory().size(), 100u);

    exportPanel().completeFileAction (openPhrase, file ("p.tavro"));
    EXPECT_EQ (status(), about (succeeded, file ("p.tavro")));
    // Opening a phrase still adds its entry, giving 101, and no entry is dropped.
    EXPECT_EQ (editor->editing().undoHistory().size(), 101u);
}

TEST_F (FileActions, FailuresKeepThePhraseTheHistoriesAndExistingFiles)
{
    click ("GENERATE");
    click ("VARIATION");
    click ("UNDO");
    // Both histories hold entries, so the snapshot proves that a failure leaves each of them
    // alone.
    ASSERT_FALSE (editor->editing().redoHistory().empty());

    ASSERT_TRUE (file ("text.tavro").replaceWithText ("not a phrase"));
    {
        // A valid phrase file padded past the size limit.
        ASSERT_TRUE (processor.savePhrase (file ("big.tavro")));
        auto text = file ("big.tavro").loadFileAsString();
        // Spaces pad the saved file to exactly 65537 bytes, one past 65536.
        text += juce::String::repeatedString (" ", 65537 - (int) file ("big.tavro").getSize());
        // Writing without Unicode, header bytes or line-ending changes keeps the byte count
        // exactly as padded.
        ASSERT_TRUE (file ("big.tavro").replaceWithText (text, false, false, nullptr));
        ASSERT_EQ (file ("big.tavro").getSize(), 65537);
    }
    // Well-formed XML with a TAVRO root and nothing inside it.
    ASSERT_TRUE (file ("state.tavro").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TAVRO/>\n"));
    // occupied.mid and occupied.tavro are folders holding a file, so a save with those names would
    // have to replace a folder.
    ASSERT_TRUE (file ("occupied.mid").getChildFile ("inside").create());
    ASSERT_TRUE (file ("occupied.tavro").getChildFile ("inside").create());
    // A plain file, used below as if it were a folder to write into.
    ASSERT_TRUE (file ("plain file").replaceWithText ("x"));

    // named is the file name the failure message must give; nullptr means the message names the
    // chosen folder itself.
    struct Case { Action action; juce::File chosen; const char* named; };
    const Case cases[] = {
        { openPhrase, file ("text.tavro"), "text.tavro" },
        { openPhrase, file ("big.tavro"), "big.tavro" },
        { openPhrase, file ("state.tavro"), "state.tavro" },
        { openPhrase, file ("missing.tavro"), "missing.tavro" },
        { openPhrase, folder, nullptr },
        { saveMidi, file ("occupied"), "occupied.mid" },                            // cannot replace a folder
        { savePhrase, file ("occupied"), "occupied.tavro" },
        { saveMidi, file ("plain file").getChildFile ("take"), "take.mid" },         // no folder to write into
        { savePhrase, file ("no such folder").getChildFile ("idea"), "idea.tavro" },
        { saveMidi, juce::File ("/proc/tavro-take"), "tavro-take.mid" },             // a folder no one may write, root included
    };

    const auto before = snapshot();
    // A recursive listing taken before the cases shows afterwards that no failure added or removed
    // anything.
    const auto listing = folder.findChildFiles (juce::File::findFilesAndDirectories, true);
    for (const auto& c : cases)
    {
        // A tick between cases, as the running editor would have, before the next action and the
        // time its hold is measured from.
        editor->timerCallback();
        const auto started = now();
        exportPanel().completeFileAction (c.action, c.chosen);
        // For the folder case the message carries the folder's own name.
        const auto named = c.named != nullptr ? juce::String (c.named) : folder.getFileName();
        EXPECT_EQ (status(), failed + " (" + named + ")") << c.action << " " << c.chosen.getFullPathName();
        EXPECT_TRUE (statusHeldForFiveSecondsSince (started));
        EXPECT_TRUE (snapshot() == before) << c.action << " " << c.chosen.getFullPathName();
    }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true), listing);
    // The failed open left the unreadable file's text as it was, and the occupied folders still
    // hold their files.
    EXPECT_EQ (file ("text.tavro").loadFileAsString(), "not a phrase");
    EXPECT_TRUE (file ("occupied.mid").getChildFile ("inside").existsAsFile());
    EXPECT_TRUE (file ("occupied.tavro").getChildFile ("inside").existsAsFile());
}

TEST_F (FileActions, StatusMessageGivesWayToTheTempoLineAfterFiveSeconds)
{
    // Saving "x" writes x.tavro, and the message names that file.
    exportPanel().completeFileAction (savePhrase, file ("x"));
    ASSERT_EQ (status(), about (succeeded, file ("x.tavro")));
    editor->timerCallback();
    // A tick while the message is held leaves it in place.
    EXPECT_EQ (status(), about (succeeded, file ("x.tavro"))) << "held";

    // Releasing the hold early stands in for the five seconds passing; the next tick puts the
    // tempo line back.
    editor->releaseStatusLine();
    editor->timerCallback();
    EXPECT_TRUE (status().contains (" BPM  /  ")) << status();
}

namespace
{

// The home folder, moved to a scratch folder of the test's own for its duration.
struct DialogStart : FileActions
{
    juce::String previousHome;
    juce::File home;

    void SetUp() override
    {
        FileActions::SetUp();
        if (HasFatalFailure())
            return;
        home = file ("home");
        ASSERT_TRUE (home.createDirectory());
        // HOME is saved so TearDown can put it back; setenv's last argument 1 overwrites the
        // current value.
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // HOME is put back before the base TearDown deletes the scratch folder that it pointed
        // into.
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        FileActions::TearDown();
    }

    juce::File startFolder (Action action) const
    {
        const auto start = exportPanel().startingFile (action);
        // Opening starts at the folder itself, while saving suggests a file inside the folder, so
        // only the saves need the parent.
        return action == openPhrase ? start : start.getParentDirectory();
    }
};

} // namespace

TEST_F (DialogStart, SaveDialogsSuggestANameMadeFromThePhraseInSafeCharacters)
{
    struct Case { int key; int scale; uint32_t seed; const char* midi; const char* phrase; };
    const Case cases[] = {
        { 1, vn::phrygianDominant, 42, "TAVRO-Csharp-Phrygian-dominant-seed-42.mid", "TAVRO-Csharp-Phrygian-dominant-seed-42.tavro" },
        { 0, vn::majorIonian, vn::largestSeed, "TAVRO-C-Major-Ionian-seed-4294967295.mid", "TAVRO-C-Major-Ionian-seed-4294967295.tavro" },
        { 11, vn::naturalMinor, 1, "TAVRO-B-Natural-minor-seed-1.mid", "TAVRO-B-Natural-minor-seed-1.tavro" },
    };
    for (const auto& c : cases)
    {
        adopt (phraseWith ([&] (vn::Melody& m) { m.key = c.key; m.scale = c.scale; m.seed = c.seed; }));
        EXPECT_EQ (exportPanel().startingFile (saveMidi), home.getChildFile (c.midi));
        EXPECT_EQ (exportPanel().startingFile (savePhrase), home.getChildFile (c.phrase));
        EXPECT_EQ (exportPanel().startingFile (openPhrase), home) << "opening starts in the folder, with no name";
    }

    // Every phrase's name, with every root and scale, holds only letters, digits and hyphens.
    for (int key = 0; key < 12; ++key)
        for (int scale = 0; scale < 12; ++scale)
        {
            adopt (phraseWith ([&] (vn::Melody& m) { m.key = key; m.scale = scale; m.range = 1; }));
            const auto name = exportPanel().startingFile (saveMidi).getFileNameWithoutExtension();
            EXPECT_TRUE (name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-")) << name;
            EXPECT_FALSE (name.contains ("--") || name.endsWithChar ('-')) << name;
        }
}

TEST_F (DialogStart, DialogsStartInTheFolderOfTheLastFileChosen)
{
    const auto takes = file ("takes"), ideas = file ("ideas");
    // Two folders let the test tell a move to the second from staying at the first.
    ASSERT_TRUE (takes.createDirectory() && ideas.createDirectory());
    for (const auto action : { saveMidi, savePhrase, openPhrase })
        EXPECT_EQ (startFolder (action), home) << "first time: " << action;

    // One folder is shared by all three actions, so a MIDI save moves the phrase dialogs as well.
    exportPanel().completeFileAction (saveMidi, takes.getChildFile ("take"));
    for (const auto action : { saveMidi, savePhrase, openPhrase })
        EXPECT_EQ (startFolder (action), takes) << action;

    // A cancelled dialog and a file in a folder that does not exist leave the folder as it was.
    exportPanel().completeFileAction (savePhrase, juce::File());
    // The parent of this file does not exist, so the kept folder stays where it was.
    exportPanel().completeFileAction (savePhrase, file ("no such folder").getChildFile ("idea"));
    EXPECT_EQ (startFolder (savePhrase), takes);

    // Opening counts too, failed or not: the next dialog looks where the last one did.
    exportPanel().completeFileAction (openPhrase, ideas.getChildFile ("missing.tavro"));
    EXPECT_EQ (startFolder (saveMidi), ideas);

    // Another editor of the same process starts there too.
    editor.reset();
    openEditor();
    EXPECT_EQ (startFolder (savePhrase), ideas);

    // What keeps the folder across launches holds it.
    EXPECT_EQ (settings.getValue (tavro::dialogFolder::settingName), ideas.getFullPathName());
}

TEST_F (DialogStart, AKeptFolderIsUsedOnlyWhileItIsAFolder)
{
    const auto kept = file ("kept");
    ASSERT_TRUE (kept.createDirectory());
    ASSERT_TRUE (file ("plain file").replaceWithText ("x"));

    struct Case { juce::String value; juce::File starts; };
    // Only an absolute path to an existing folder is used. A relative name, a removed folder, a
    // plain file or an empty value all fall back to home.
    const Case cases[] = {
        { kept.getFullPathName(), kept },                  // from an earlier launch
        { "kept", home },                                  // relative: to what?
        { file ("removed").getFullPathName(), home },      // gone since
        { file ("plain file").getFullPathName(), home },
        { "", home },
    };
    for (const auto& c : cases)
    {
        settings.setValue (tavro::dialogFolder::settingName, c.value);
        // Both the saving and the opening dialogs read the same kept value.
        EXPECT_EQ (startFolder (savePhrase), c.starts) << c.value;
        EXPECT_EQ (startFolder (openPhrase), c.starts) << c.value;
    }
}

namespace
{

struct DragGesture : FileActions
{
    // Counts how many times the drag button reported the start of a drag.
    int drags = 0;

    void SetUp() override
    {
        FileActions::SetUp();
        if (HasFatalFailure())
            return;
        dragButton().onDragStart = [this] { ++drags; };
    }

    void press() { dragButton().mouseDown (event ({ 10, 10 }, false)); }
    void dragTo (float x, float y) { dragButton().mouseDrag (event ({ x, y }, true)); }
    // Release goes back to the press point, so only the press and drag positions decide the
    // distance.
    void release() { static_cast<juce::Component&> (dragButton()).mouseUp (event ({ 10, 10 }, true)); }

    juce::MouseEvent event (juce::Point<float> at, bool dragged)
    {
        // Each event has the left button held and was pressed at (10, 10), so its distance is
        // measured from there.
        return mouseAt (dragButton(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), { 10, 10 }, dragged);
    }
};

} // namespace

TEST_F (DragGesture, StartsOncePerPressAfterSixPixels)
{
    press();
    // From (10, 10), both (15, 10) and (10, 15) are 5 pixels away, one short of the threshold.
    dragTo (15, 10);
    dragTo (10, 15);
    EXPECT_EQ (drags, 0) << "5 pixels is not a drag";
    // (16, 10) is 6 pixels away and starts the drag.
    dragTo (16, 10);
    EXPECT_EQ (drags, 1);
    dragTo (60, 40);
    // Coming back to the press point and moving away again within the same press starts nothing
    // more.
    dragTo (10, 10);
    dragTo (60, 40);
    EXPECT_EQ (drags, 1) << "one drag per press";
    release();

    press();
    // Six pixels upward counts as well, so the distance goes either way.
    dragTo (10, 4);
    EXPECT_EQ (drags, 2) << "the next press starts another";
    release();

    press();
    release();
    EXPECT_EQ (drags, 2) << "a press without movement starts none";
}

namespace
{

struct MidiDrag : FileActions
{
    juce::String previousTmpDir;

    void SetUp() override
    {
        FileActions::SetUp();
        if (HasFatalFailure())
            return;
        // TMPDIR is saved so that TearDown can put it back, or remove it if it was unset before.
        previousTmpDir = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
        setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previousTmpDir.isEmpty())
            unsetenv ("TMPDIR");
        else
            setenv ("TMPDIR", previousTmpDir.toRawUTF8(), 1);
        FileActions::TearDown();
    }

    // Only files named like a drag's MIDI file, directly inside the scratch folder, are counted.
    juce::Array<juce::File> dragFiles() const { return folder.findChildFiles (juce::File::findFiles, false, "Varnel TAVRO - *.mid"); }

    void dragOnce()
    {
        const auto at = dragButton().getLocalBounds().getCentre().toFloat();
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        dragButton().mouseDown (mouseAt (dragButton(), at, left, at, false));
        // 30 pixels to the right is well past the six-pixel threshold, so each call starts exactly
        // one drag.
        dragButton().mouseDrag (mouseAt (dragButton(), at + juce::Point<float> (30, 0), left, at, true));
        // The release carries no buttons, as a real mouse-up does.
        static_cast<juce::Component&> (dragButton()).mouseUp (mouseAt (dragButton(), at, {}, at, true));
    }
};

} // namespace

TEST_F (MidiDrag, EachDragWritesANewMidiFileAtThePlaybackTempo)
{
    // 137.6 BPM rounds to the 138 that every written file must hold.
    processor.report ([] (tavro::PlaybackStatus& s) { s.tempo = 137.6; });
    dragOnce();
    // Measured just before the second drag, since that drag's message is the one held.
    const auto secondDrag = now();
    dragOnce();

    const auto files = dragFiles();
    ASSERT_EQ (files.size(), 2);
    // Each drag writes a file of its own and never reuses the one before.
    EXPECT_NE (files[0], files[1]);
    for (const auto& f : files)
    {
        const auto hex = f.getFileNameWithoutExtension().fromFirstOccurrenceOf ("Varnel TAVRO - ", false, false);
        // The name after the prefix must be lowercase hex digits and not empty.
        EXPECT_TRUE (hex.isNotEmpty() && hex.containsOnly ("0123456789abcdef")) << f.getFileName();
        EXPECT_TRUE (readMidi (f).contains (tempoLine (138)));
    }

    // This editor is not on the desktop, so the desktop cannot take a drag from it.
    EXPECT_EQ (status(), "Drag unavailable here. Use SAVE MIDI.");
    EXPECT_TRUE (statusHeldForFiveSecondsSince (secondDrag));
    // Writing at the playback tempo changes neither copy of the melody's tempo.
    EXPECT_EQ (editor->editing().melody().tempo, processor.melody().tempo);
}

TEST_F (MidiDrag, WithTheChainOnADragWritesTheChain)
{
    // Slot 0 holds the processor's melody, and slot 1 gets a 16-step phrase, chained first.
    auto bank = vn::PatternBank::holding (processor.melody());
    bank.patterns[1] = phraseWith ([] (vn::Melody& m) { m.seed = 5; m.length = 16; m.generate (false); });
    bank.filled[1] = true;
    bank.chain[0] = { 1, 3 };
    bank.chain[1] = { 0, 1 };
    bank.chainLength = 2;
    adoptBank (bank);
    switchChain (true);
    // While following the host, the chain is written at the host's 99 BPM.
    processor.report ([] (tavro::PlaybackStatus& s) { s.following = true; s.tempo = 99.0; });

    dragOnce();
    const auto files = dragFiles();
    ASSERT_EQ (files.size(), 1);
    // The chain's first entry is slot 1, so its pattern carries the exported tempo in the
    // reference file.
    bank.patterns[1].tempo = 99;
    const auto expected = file ("expected.mid");
    ASSERT_TRUE (vn::writeChainMidi (bank, expected));
    EXPECT_EQ (bytesOf (files[0]), bytesOf (expected));
}

TEST_F (MidiDrag, AFolderThatCannotTakeTheFileShowsExportFailed)
{
    // This TMPDIR points into a folder that does not exist, so the drag's file cannot be written.
    setenv ("TMPDIR", folder.getChildFile ("missing").getFullPathName().toRawUTF8(), 1);
    const auto before = snapshot();
    dragOnce();
    EXPECT_EQ (status(), "MIDI export failed");
    EXPECT_TRUE (snapshot() == before);
    // The failed drag neither changed the melodies or histories nor made the missing folder.
    EXPECT_FALSE (folder.getChildFile ("missing").exists());
}

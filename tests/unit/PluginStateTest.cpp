/*
 * Checks how the processor writes and restores its state through getStateInformation and
 * setStateInformation. A fixture has a source processor write one state, with a filled bank and
 * non-default values, and parses it into a ValueTree. It also puts a target processor into a
 * different, active condition. Each test edits a copy of that tree or of the raw block and
 * restores it into the target. Comparing ProcessorSnapshot values from before and after shows
 * whether the state was taken as a whole or refused, and which values it gave.
 */
#include "MelodyTree.h"
#include "PersistenceSupport.h"
#include "Plugin.h"
#include "ProcessorAccess.h"
#include "ProcessorSnapshot.h"
#include "StateBlock.h"

#include <cstring>
#include <functional>

namespace
{

// Plain values of follow, monitor, level and tone.
void setParameters (TavroProcessor& processor, const std::array<float, 4>& plainValues)
{
    // Only as many ids are used as values are given, so index i pairs the i-th id with the i-th
    // plain value.
    for (size_t i = 0; i < plainValues.size(); ++i)
    {
        setHostParameter (processor, tavro::parameters::ids[i], plainValues[i]);
    }
}

void setInputMode (TavroProcessor& processor, tavro::MidiInputMode mode)
{
    // The enum's integer is used as the plain parameter value, so the modes map to 0, 1, 2, 3 in
    // declaration order.
    setHostParameter (processor, tavro::parameters::midiInput.id, (float) mode);
}

float parameterValue (TavroProcessor& processor, const char* id)
{
    // Gives the plain value, not the host's normalised 0 to 1 value; the tests compare against the
    // numbers written in the state.
    return plainValue (processor, id);
}

juce::MemoryBlock stateOf (TavroProcessor& processor)
{
    juce::MemoryBlock block;
    // Gives the exact bytes a host would store, header and terminator included, not the parsed
    // tree.
    processor.getStateInformation (block);
    return block;
}

juce::ValueTree parameterChild (const juce::ValueTree& tree, const char* id)
{
    // Returns the first child whose "id" matches, or an invalid tree if none does. With duplicated
    // ids only the first is reached.
    return tree.getChildWithProperty ("id", id);
}

// A processor that wrote a state (`source`) and one that is busy with something else
// (`target`), whose every restorable value differs from the state's.
struct StateTest : ::testing::Test
{
    // Declared first so the JUCE runtime is set up before both processors are constructed and shut
    // down only after they are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    ReportingProcessor source;
    ReportingProcessor target;
    // Parsed once from the source's block. Tests change only copies, so every case starts from the
    // same valid state.
    juce::ValueTree written;

    void SetUp() override
    {
        // An ASSERT in SetUp stops the test, so no test runs against a source without its bank.
        ASSERT_TRUE (source.setBank (bankForState()));
        setParameters (source, { 0.0f, 0.0f, 0.37f, 2.0f });
        setHostParameter (source, tavro::parameters::pattern.id, 3.0f);
        setHostParameter (source, tavro::parameters::chain.id, 1.0f);
        // The playing pattern is taken from the reported playback status, not from a parameter, so
        // it is reported here to make the state carry 5.
        source.report ([] (tavro::PlaybackStatus& s) { s.playingPattern = 5; });
        setInputMode (source, tavro::MidiInputMode::followScale);
        source.setEditorSize ({ 1500, 1200 });
        // Parsing immediately also checks that a freshly written block can be read back at all.
        written = treeOfBlock (stateOf (source));
        ASSERT_TRUE (written.isValid());

        makeTargetBusy();
    }

    // Patterns B, D and F filled, D selected, a chain through all three.
    static vn::PatternBank bankForState()
    {
        vn::PatternBank bank;
        for (const int pattern : { 1, 3, 5 })
        {
            // Each filled pattern gets its own phrase: B gets variedPhrase(22), D gets
            // variedPhrase(24), F gets variedPhrase(26). A restored bank that mixed them up would
            // then fail the equality check.
            bank.patterns[(size_t) pattern] = variedPhrase (21 + pattern);
            bank.filled[(size_t) pattern] = true;
        }
        bank.selected = 3;
        // Each chain entry pairs a pattern index with a second number. The entries go through F, B
        // and D, so chain order is checked too.
        bank.chain[0] = { 5, 2 };
        bank.chain[1] = { 1, 16 };
        bank.chain[2] = { 3, 1 };
        bank.chainLength = 3;
        return bank;
    }

    void makeTargetBusy()
    {
        // variedPhrase(22) is also pattern B's phrase in the source bank. The target's phrase is
        // still not what a restore into the selected pattern would give.
        ASSERT_TRUE (target.setMelody (variedPhrase (22)));
        setHostParameter (target, tavro::parameters::pattern.id, 6.0f);
        setParameters (target, { 1.0f, 1.0f, 0.1f, 1.0f });
        setInputMode (target, tavro::MidiInputMode::playWhileHeld);
        target.setEditorSize ({ 1234, 1000 });
        // A pending play request, together with the reported playing and override flags below, is
        // what a restore must clear.
        target.requestTransport (TavroProcessor::TransportRequest::play);
        target.report ([] (tavro::PlaybackStatus& s) { s.playing = s.localOverride = true; });
    }

    // The size is narrowed to int because that is what setStateInformation takes; BlockSizeBounds
    // calls it directly to pass sizes the block does not have.
    void restore (const juce::MemoryBlock& block) { target.setStateInformation (block.getData(), (int) block.getSize()); }

    bool restoreChanged (const juce::ValueTree& tree)
    {
        // The target is compared as a whole. A refused restore must leave every field alone, so
        // "no change" is the sign of refusal.
        const ProcessorSnapshot before (target);
        restore (blockOfTree (tree));
        const ProcessorSnapshot after (target);
        // This relies on the target being busy. If the target already matched the state, an
        // accepted restore would also look unchanged.
        if (after == before)
            return false;

        // A restore is whole, never partial.
        EXPECT_EQ (after.transport, TavroProcessor::TransportRequest::followHost);
        EXPECT_FALSE (after.playing);
        EXPECT_FALSE (after.localOverride);
        EXPECT_EQ (after.phrase, source.melody());
        return true;
    }

    struct Change
    {
        const char* what;
        std::function<void (juce::ValueTree&)> apply;
        // Whether the edited tree is expected to restore. Refusal means nothing in the target
        // changes at all.
        bool accepted;
    };

    void expectRestores (const std::vector<Change>& changes)
    {
        for (const auto& change : changes)
        {
            // Busy again for every change, because an accepted restore in the previous iteration
            // would leave the target equal to the state, and the next accepted one would look
            // refused.
            makeTargetBusy();
            auto tree = written.createCopy();
            change.apply (tree);
            // The label names the failing case, since all cases share one assertion line.
            EXPECT_EQ (restoreChanged (tree), change.accepted) << change.what;
        }
    }
};

// Values are set as text so the reader sees the exact characters, such as "05" or "+720", and not
// a number JUCE has already converted.
void setRootText (juce::ValueTree& tree, const char* name, const char* text) { tree.setProperty (name, text, nullptr); }

// The phrase of the first filled pattern in a state's bank.
juce::ValueTree bankPhrase (const juce::ValueTree& state) { return state.getChildWithName ("BANK").getChild (0).getChild (0); }

// A state of a release before the bank made from a current one: without the parameters added
// since, without a playing pattern, and with `phrase` instead of the bank.
juce::ValueTree earlierState (const juce::ValueTree& current, const std::vector<const char*>& added, const vn::Melody& phrase)
{
    // Starts from the current state so the remaining parameters, editor size and properties keep
    // the source's values.
    auto earlier = current.createCopy();
    for (const auto* id : added)
        earlier.removeChild (parameterChild (earlier, id), nullptr);
    earlier.removeProperty ("playingPattern", nullptr);
    earlier.removeChild (earlier.getChildWithName ("BANK"), nullptr);
    // A release before the bank kept a single phrase as a direct child, the MELODY tree melodyTree
    // builds.
    earlier.appendChild (vn::melodyTree (phrase), nullptr);
    return earlier;
}

} // namespace

TEST_F (StateTest, WrittenAndRestoredGivesTheSameParametersPhraseAndSize)
{
    // The block comes straight from the source, without the parsed copy, so this is the plain host
    // round trip.
    restore (stateOf (source));
    const ProcessorSnapshot restored (target);
    EXPECT_EQ (restored.parameters, ProcessorSnapshot (source).parameters);
    EXPECT_EQ (restored.phrase, source.melody());
    // The whole bank has to come back: filled flags, selection, chain and chain length.
    EXPECT_EQ (restored.bank, bankForState());
    EXPECT_EQ (restored.playingPattern, 5);
    EXPECT_EQ (restored.width, 1500);
    EXPECT_EQ (restored.height, 1200);
    // A restore brings back the source's settings but not its transport: the target's pending play
    // request becomes followHost.
    EXPECT_EQ (restored.transport, TavroProcessor::TransportRequest::followHost);
    EXPECT_FALSE (restored.playing);
    EXPECT_FALSE (restored.localOverride);
}

TEST_F (StateTest, ManyPhrasesAndParameterValuesRoundTrip)
{
    for (int n = 0; n < 60; ++n)
    {
        // Seeded with the loop index, so a failing case can be reproduced from the number printed
        // with it.
        juce::Random random (n);
        ASSERT_TRUE (source.setMelody (variedPhrase (n)));
        // The values stay within what ParameterValues accepts: follow and monitor are 0 or 1,
        // level is below 0.5, and tone is one of 0, 1, 2.
        setParameters (source, { (float) random.nextInt (2), (float) random.nextInt (2), random.nextFloat() * 0.5f,
                                 (float) random.nextInt (3) });
        setInputMode (source, (tavro::MidiInputMode) random.nextInt (4));
        // The width covers 720 to 1800 and the height 624 to 1560, exactly the ranges the reader
        // accepts in EditorSizeBounds.
        source.setEditorSize ({ 720 + random.nextInt (1081), 624 + random.nextInt (937) });

        // A request other than followHost is set before each restore, so each iteration sees the
        // restore reset it again.
        target.requestTransport (TavroProcessor::TransportRequest::none);
        restore (stateOf (source));
        const ProcessorSnapshot expected (source), restored (target);
        EXPECT_EQ (restored.parameters, expected.parameters) << n;
        EXPECT_EQ (restored.phrase, expected.phrase) << n;
        EXPECT_EQ (restored.width, expected.width) << n;
        EXPECT_EQ (restored.height, expected.height) << n;
        EXPECT_EQ (restored.transport, TavroProcessor::TransportRequest::followHost) << n;
    }
}

TEST_F (StateTest, BlockLayout)
{
    const auto block = stateOf (source);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // The block holds at least the 8 header bytes and the terminating zero, so the reads below
    // stay inside it.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::vector<uint8_t> (bytes, bytes + 4), (std::vector<uint8_t> { 0x56, 0x43, 0x32, 0x21 }));
    // Bytes 4 to 7 hold the text length, least significant byte first. For example, bytes 10 02 00
    // 00 give 0x210, that is 528.
    const auto length = (size_t) bytes[4] | (size_t) bytes[5] << 8 | (size_t) bytes[6] << 16 | (size_t) bytes[7] << 24;
    // The total is 4 tag bytes, 4 length bytes, the text and one zero byte, so the text length
    // plus 9.
    EXPECT_EQ (block.getSize(), length + 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text begins after the 8 header bytes and does not include the terminating zero.
    const std::string text (reinterpret_cast<const char*> (bytes) + 8, length);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TAVRO ", 0), 0u) << text.substr (0, 80);
    // Written on a single line, which the header check above, with its space before the root tag,
    // also requires.
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);

    // The parameter children come in the framework's order, the bank last.
    ASSERT_EQ (written.getNumChildren(), 8);
    // The ids are collected and sorted because only which parameters are present is checked here,
    // not their order.
    juce::StringArray ids;
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_TRUE (written.getChild (i).hasType ("PARAM"));
        EXPECT_EQ (written.getChild (i).getNumProperties(), 2);
        // Two properties per PARAM, id and value, which ShapeOfTheTree makes the reader insist on.
        ids.add (written.getChild (i)["id"].toString());
    }
    ids.sort (false);
    EXPECT_EQ (ids, juce::StringArray ("chain", "follow", "level", "midiInput", "monitor", "pattern", "tone"));
    EXPECT_TRUE (written.getChild (7).hasType ("BANK"));
    EXPECT_EQ (written["editorWidth"].toString(), "1500");
    EXPECT_EQ (written["editorHeight"].toString(), "1200");
    EXPECT_EQ (written["playingPattern"].toString(), "5");
    // Choice values are written with a decimal point, so pattern 3 appears as "3.0", not "3".
    EXPECT_EQ (parameterChild (written, "pattern")["value"].toString(), "3.0");
    EXPECT_EQ (parameterChild (written, "tone")["value"].toString(), "2.0");
}

TEST_F (StateTest, WritingLeavesTheLiveParameterTreeAlone)
{
    const auto first = stateOf (source);
    // Writing twice gives the same bytes. If writing added the bank to the live tree, the second
    // block would differ and hold more children.
    EXPECT_EQ (stateOf (source), first);
    EXPECT_EQ (treeOfBlock (first).getNumChildren(), 8);
}

// A size outside the editor's limits can only come from a defect elsewhere; it must not make
// the whole state unreadable.
TEST_F (StateTest, StoredSizeIsWrittenWithinTheReadersLimits)
{
    // Both values are outside the limits: the width above 1800 and the height below 624.
    source.setEditorSize ({ 5000, 100 });
    restore (stateOf (source));
    // The writer clamps each value to its limit, so 5000 becomes 1800 and 100 becomes 624, and the
    // reader, which refuses values outside the limits, still takes the state.
    EXPECT_EQ (target.editorSize().width, 1800);
    EXPECT_EQ (target.editorSize().height, 624);
    EXPECT_EQ (target.melody(), source.melody());
}

TEST_F (StateTest, ShapeOfTheTree)
{
    // Several cases remove one child while adding another, keeping eight children, so the refusal
    // comes from what the children are and not from how many there are.
    expectRestores ({
        { "unchanged", [] (auto&) {}, true },
        { "no BANK", [] (auto& t) { t.removeChild (t.getChildWithName ("BANK"), nullptr); }, false },
        { "a ninth child", [] (auto& t) { t.appendChild (juce::ValueTree ("EXTRA"), nullptr); }, false },
        { "two BANK, no tone", [] (auto& t) { t.removeChild (parameterChild (t, "tone"), nullptr);
                                              // Swapping one parameter for a second BANK keeps the
                                              // count at eight, so this checks that the BANK
                                              // appears only once.
                                              t.appendChild (t.getChildWithName ("BANK").createCopy(), nullptr); }, false },
        { "a MELODY instead of the BANK", [] (auto& t) { auto bank = t.getChildWithName ("BANK");
                                                         // Replaces the bank with its first pattern's phrase,
                                                         // the layout of a release before the bank. Because
                                                         // playingPattern and the newer parameters are still
                                                         // present, it must be refused.
                                                         t.appendChild (bank.getChild (0).getChild (0).createCopy(), nullptr);
                                                         t.removeChild (bank, nullptr); }, false },
        { "a MELODY beside the BANK, no tone", [] (auto& t) { t.removeChild (parameterChild (t, "tone"), nullptr);
                                                              t.appendChild (t.getChildWithName ("BANK").getChild (0).getChild (0).createCopy(), nullptr); }, false },
        { "no playingPattern", [] (auto& t) { t.removeProperty ("playingPattern", nullptr); }, false },
        { "playingPattern 7 (an empty pattern)", [] (auto& t) { setRootText (t, "playingPattern", "7"); }, true },
        { "playingPattern 8", [] (auto& t) { setRootText (t, "playingPattern", "8"); }, false },
        { "playingPattern -1", [] (auto& t) { setRootText (t, "playingPattern", "-1"); }, false },
        { "playingPattern 05", [] (auto& t) { setRootText (t, "playingPattern", "05"); }, false },
        { "playingPattern B", [] (auto& t) { setRootText (t, "playingPattern", "B"); }, false },
        { "root of another type", [] (auto& t) { juce::ValueTree other ("STATE"); other.copyPropertiesAndChildrenFrom (t, nullptr);
                                                 // The root type is part of the format; the same
                                                 // properties and children under another name are
                                                 // refused.
                                                 t = other; }, false },
        { "unreadable phrase", [] (auto& t) { bankPhrase (t).setProperty ("seed", "0", nullptr); }, false },
        { "phrase failing validity", [] (auto& t) { bankPhrase (t).getChild (63).setProperty ("degree", "99", nullptr); }, false },
        { "another root property", [] (auto& t) { setRootText (t, "comment", "kept"); }, true },
        { "BANK first", [] (auto& t) { t.moveChild (7, 0, nullptr); }, true },
        { "two tone children", [] (auto& t) { parameterChild (t, "level").setProperty ("id", "tone", nullptr); }, false },
        { "PARAM of another type", [] (auto& t) { auto c = parameterChild (t, "level"); juce::ValueTree p ("PARAMETER");
                                                  // addChild at the old index keeps the position, so
                                                  // only the child type differs from the valid tree.
                                                  p.copyPropertiesFrom (c, nullptr); t.addChild (p, t.indexOf (c), nullptr);
                                                  t.removeChild (c, nullptr); }, false },
        { "PARAM with a third property", [] (auto& t) { parameterChild (t, "monitor").setProperty ("min", "0", nullptr); }, false },
        { "PARAM with a child", [] (auto& t) { parameterChild (t, "monitor").appendChild (juce::ValueTree ("X"), nullptr); }, false },
        { "PARAM without value", [] (auto& t) { auto c = parameterChild (t, "monitor"); c.removeProperty ("value", nullptr);
                                                // The value is still there under another property
                                                // name, so the property name itself is checked.
                                                c.setProperty ("val", "1", nullptr); }, false },
        { "unknown id instead of follow", [] (auto& t) { parameterChild (t, "follow").setProperty ("id", "sync", nullptr); }, false },
        { "unknown id instead of midiInput", [] (auto& t) { parameterChild (t, "midiInput").setProperty ("id", "input", nullptr); }, false },
        { "another child instead of midiInput",
          [] (auto& t) { t.removeChild (parameterChild (t, "midiInput"), nullptr); t.appendChild (juce::ValueTree ("EXTRA"), nullptr); }, false },
        { "without midiInput and tone",
          [] (auto& t) { t.removeChild (parameterChild (t, "midiInput"), nullptr); t.removeChild (parameterChild (t, "tone"), nullptr); }, false },
        { "without pattern and chain", [] (auto& t) { t.removeChild (parameterChild (t, "pattern"), nullptr);
                                                      t.removeChild (parameterChild (t, "chain"), nullptr); }, false },
        { "unknown id instead of chain", [] (auto& t) { parameterChild (t, "chain").setProperty ("id", "chained", nullptr); }, false },
        { "pattern 8", [] (auto& t) { parameterChild (t, "pattern").setProperty ("value", "8", nullptr); }, false },
        { "two midiInput children", [] (auto& t) { parameterChild (t, "tone").setProperty ("id", "midiInput", nullptr); }, false },
    });
}

// The releases before the bank wrote one phrase and four or five parameters; their states restore
// whole, into pattern A of a bank with nothing else, the chain empty and off, A playing.
TEST_F (StateTest, StatesOfEarlierReleasesRestoreIntoPatternA)
{
    // added lists the parameters the release did not write yet; input is the midiInput value
    // expected after the restore.
    struct Case { const char* release; std::vector<const char*> added; tavro::MidiInputMode input; };
    const Case cases[] = {
        { "first release", { "midiInput", "pattern", "chain" }, tavro::MidiInputMode::off },
        { "MIDI input release", { "pattern", "chain" }, tavro::MidiInputMode::followScale },
    };
    for (const auto& c : cases)
    {
        makeTargetBusy();
        const auto earlier = earlierState (written, c.added, source.melody());
        // BANK is swapped for one MELODY, so the count falls only by the removed parameters: 5
        // children for the first release, 6 for the next.
        ASSERT_EQ (earlier.getNumChildren(), 8 - (int) c.added.size()) << c.release;

        EXPECT_TRUE (restoreChanged (earlier)) << c.release;
        // The single phrase is placed in pattern A of an otherwise empty bank, with the chain
        // empty.
        EXPECT_EQ (target.bank(), vn::PatternBank::holding (source.melody())) << c.release;
        EXPECT_EQ (target.statePlayingPattern(), 0) << c.release;
        EXPECT_EQ (parameterValue (target, "pattern"), 0.0f) << c.release;
        EXPECT_EQ (parameterValue (target, "chain"), 0.0f) << c.release;
        // The first release had no midiInput and gets off; the next release's value, followScale,
        // is kept.
        EXPECT_EQ (parameterValue (target, "midiInput"), (float) c.input) << c.release;
        EXPECT_EQ (parameterValue (target, "level"), parameterValue (source, "level")) << c.release;
        // The source's tone of 2 comes through the older layout unchanged.
        EXPECT_EQ (parameterValue (target, "tone"), 2.0f) << c.release;
        EXPECT_EQ (target.editorSize().width, 1500) << c.release;

        // And it is written back in the current shape.
        const auto back = treeOfBlock (stateOf (target));
        // The bank and the missing parameters are added, so the next write has the current eight
        // children.
        EXPECT_EQ (back.getNumChildren(), 8) << c.release;
        EXPECT_EQ (back["playingPattern"].toString(), "0") << c.release;
    }

    // An earlier state never carried a playing pattern, nor a parameter of the bank.
    auto withPlaying = earlierState (written, { "pattern", "chain" }, source.melody());
    setRootText (withPlaying, "playingPattern", "0");
    auto withPattern = earlierState (written, { "chain" }, source.melody());
    // The target is made busy only once, which is enough because both restores are expected to be
    // refused and leave it as it is.
    makeTargetBusy();
    EXPECT_FALSE (restoreChanged (withPlaying));
    EXPECT_FALSE (restoreChanged (withPattern));
}

TEST_F (StateTest, EditorSizeBounds)
{
    struct Case { const char* width; const char* height; bool accepted; int expectedWidth, expectedHeight; };
    const Case cases[] = {
        { "720", "624", true, 720, 624 },
        { "1800", "1560", true, 1800, 1560 },
        { nullptr, nullptr, true, 1080, 936 },
        { "719", "624", false, 0, 0 },
        { "1801", "624", false, 0, 0 },
        { "720", "623", false, 0, 0 },
        { "720", "1561", false, 0, 0 },
        { "1000", nullptr, false, 0, 0 },
        { nullptr, "1000", false, 0, 0 },
        { "0720", "624", false, 0, 0 },
        { "+720", "624", false, 0, 0 },
        { "720.0", "624", false, 0, 0 },
        { " 720", "624", false, 0, 0 },
        { "720", "", false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto tree = written.createCopy();
        // Both properties are removed first, so a null in a case means that property is missing.
        tree.removeProperty ("editorWidth", nullptr);
        tree.removeProperty ("editorHeight", nullptr);
        if (c.width != nullptr)
            setRootText (tree, "editorWidth", c.width);
        if (c.height != nullptr)
            setRootText (tree, "editorHeight", c.height);

        makeTargetBusy();
        const auto label = juce::String (c.width ? c.width : "none") + " x " + (c.height ? c.height : "none");
        EXPECT_EQ (restoreChanged (tree), c.accepted) << label;
        // A refused restore leaves the 1234 x 1000 that makeTargetBusy set.
        EXPECT_EQ (target.editorSize().width, c.accepted ? c.expectedWidth : 1234) << label;
        EXPECT_EQ (target.editorSize().height, c.accepted ? c.expectedHeight : 1000) << label;
    }
}

TEST_F (StateTest, ParameterValues)
{
    struct Case { const char* id; const char* text; bool accepted; float restored; };
    const Case cases[] = {
        { "follow", "1", true, 1.0f },
        { "follow", "1.0", true, 1.0f },
        { "follow", "1e0", true, 1.0f },
        { "follow", "+1", true, 1.0f },
        { "follow", ".1e1", true, 1.0f },
        { "follow", "0", true, 0.0f },
        { "follow", "-0", true, 0.0f },
        { "follow", "0.5", false, 0 },
        { "follow", "2", false, 0 },
        { "follow", "-1", false, 0 },
        { "follow", " 1", false, 0 },
        { "follow", "1 ", false, 0 },
        { "follow", "inf", false, 0 },
        { "follow", "nan", false, 0 },
        { "follow", "1e999", false, 0 },
        { "follow", "0x1", false, 0 },
        { "follow", "1,0", false, 0 },
        { "follow", "", false, 0 },
        { "follow", "1e", false, 0 },
        { "follow", "+-1", false, 0 },
        { "follow", "--1", false, 0 },
        { "follow", "1-", false, 0 },
        { "follow", "true", false, 0 },
        { "monitor", "1", true, 1.0f },
        { "monitor", "0.99999", false, 0 },
        { "tone", "2", true, 2.0f },
        { "tone", "2.0", true, 2.0f },
        { "tone", "1", true, 1.0f },
        { "tone", "3", false, 0 },
        { "tone", "1.5", false, 0 },
        { "tone", "-1", false, 0 },
        { "midiInput", "0", true, 0.0f },
        { "midiInput", "3", true, 3.0f },
        { "midiInput", "4", false, 0 },
        { "midiInput", "2.5", false, 0 },
        { "level", "0", true, 0.0f },
        { "level", "0.5", true, 0.5f },
        { "level", "0.25", true, 0.25f },
        { "level", "2.5e-1", true, 0.25f },
        { "level", "0.6", false, 0 },
        { "level", "0.5000001", false, 0 },
        { "level", "-0.1", false, 0 },
        { "level", "1e-999", false, 0 },
        // Numbers that the framework's own text conversion reads differently, or overflows on.
        { "level", "0.0000000000000000000000000001e27", true, 0.1f },
        { "level", "0e99999999999", true, 0.0f },
    };
    for (const auto& c : cases)
    {
        makeTargetBusy();
        auto tree = written.createCopy();
        parameterChild (tree, c.id).setProperty ("value", c.text, nullptr);
        // Read before the restore, so a refused case can be checked against the target's busy
        // value: for example, follow stays 1 when "0.5" is refused.
        const float before = parameterValue (target, c.id);
        EXPECT_EQ (restoreChanged (tree), c.accepted) << c.id << " = \"" << c.text << "\"";
        EXPECT_EQ (parameterValue (target, c.id), c.accepted ? c.restored : before) << c.id << " = \"" << c.text << "\"";
    }
}

// A host may set any normalised value, also one between a switch's or a choice's steps, then
// read the value back and save the state. What it reads back is what the state holds, and a
// restore gives back what it read before saving, whatever it set in between.
TEST_F (StateTest, HostReadsBackWhatTheStateHolds)
{
    struct Case { const char* id; float savedHostValue, laterHostValue; };
    const Case cases[] = {
        { "follow", 0.44f, 0.9f },
        { "follow", 0.44f, 0.154f },
        { "follow", 0.5f, 0.2f },
        { "follow", 0.56f, 0.7f },
        { "follow", 0.0f, 1.0f },
        { "monitor", 0.333808f, 0.8f },
        { "monitor", 0.438721f, 0.154417f },
        { "monitor", 0.9f, 0.6f },
        { "monitor", 1.0f, 0.0f },
        { "tone", 0.2f, 0.9f },
        { "tone", 0.6f, 0.7f },
        { "tone", 1.0f, 0.0f },
        { "level", 0.44f, 0.9f },
        { "level", 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        // The target is not made busy here; each case touches only one parameter.
        auto* parameter = &hostParameter (target, c.id);
        // The normalised value can lie between a switch's steps. getValue then returns the value
        // the parameter actually holds.
        parameter->setValueNotifyingHost (c.savedHostValue);
        const float readBack = parameter->getValue();
        const auto saved = stateOf (target);
        const float savedValue = parameterChild (treeOfBlock (saved), c.id)["value"];
        // The stored plain value, converted back to 0 to 1, must equal what the host read, so the
        // host and the state never disagree.
        EXPECT_FLOAT_EQ (readBack, parameter->convertTo0to1 (savedValue)) << c.id << " set to " << c.savedHostValue;

        // Moves the parameter away before restoring, so the check below sees the restore and not a
        // value left over.
        parameter->setValueNotifyingHost (c.laterHostValue);
        restore (saved);
        EXPECT_FLOAT_EQ (parameter->getValue(), readBack) << c.id << " set to " << c.savedHostValue << ", then "
                                                          << c.laterHostValue << ", then restored";
    }
}

TEST_F (StateTest, BlockSizeBounds)
{
    const auto block = stateOf (source);
    const auto padded = [&block] (size_t size)
    {
        juce::MemoryBlock b (block);
        // Growing with the second argument true fills the new bytes with zeros, after the existing
        // terminator.
        b.setSize (size, true);
        return b;
    };

    struct Case { const char* what; juce::MemoryBlock block; int size; bool accepted; };
    const Case cases[] = {
        { "exactly 262144 bytes", padded (262144), 262144, true },
        { "262145 bytes", padded (262145), 262145, false },
        { "0 bytes", block, 0, false },
        { "a negative size", block, -1, false },
        { "cut short", block, (int) block.getSize() - 20, false },
        { "the first 8 bytes", block, 8, false },
    };
    for (const auto& c : cases)
    {
        makeTargetBusy();
        const ProcessorSnapshot before (target);
        target.setStateInformation (c.block.getData(), c.size);
        // Only == is used, so change is written as its negation.
        EXPECT_EQ (! (ProcessorSnapshot (target) == before), c.accepted) << c.what;
    }

    // The last loop case is refused, so the target is still in the busy condition from that
    // iteration.
    const ProcessorSnapshot before (target);
    // A null pointer with a nonzero size must be refused without reading from it.
    target.setStateInformation (nullptr, 100);
    juce::MemoryBlock foreign (block);
    // Changing the first tag byte makes a block that is otherwise valid foreign, and it must be
    // refused.
    static_cast<char*> (foreign.getData())[0] = 'X';
    restore (foreign);
    EXPECT_TRUE (ProcessorSnapshot (target) == before);
}

// Text that passes the size limit but would take the parser beyond any thread's stack, or out
// to other files, is refused before parsing.
TEST_F (StateTest, HostileXmlIsRefusedWithoutHarm)
{
    const auto wrap = [] (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        // writeInt writes least significant byte first, so the tag and the length come out in the
        // layout BlockLayout checks.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    // Each level takes 7 bytes, "<a>" and "</a>", and 9 bytes are header and terminator. This
    // gives 37447 levels and a 262138-byte block, just under the limit.
    const int levels = (262144 - 9) / 7;
    const auto deep = wrap (juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels));
    ASSERT_LE (deep.getSize(), 262144u);

    // The framework's parser expands this entity without end.
    auto declared = written.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    // The entity is put into every seed attribute, so the text would be expanded if the parser
    // reached it.
    declared = "<!DOCTYPE TAVRO [<!ENTITY s \"1&s;\">]>" + declared.replace ("seed=\"", "seed=\"&s;");

    // Malformed and overlong UTF-8, which the framework's strings would step or copy past.
    const auto malformed = [] (const char* bytes)
    {
        // strlen counts the raw bytes, so the length field matches the bytes written, invalid
        // sequences included.
        const auto size = (int) std::strlen (bytes);
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (size);
        out.write (bytes, (size_t) size);
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    const ProcessorSnapshot before (target);
    restore (deep);
    restore (wrap (declared));
    // A processing instruction and loose text inside the root, which are not part of the state
    // layout.
    restore (wrap ("<TAVRO><?x?>text</TAVRO>"));
    restore (malformed ("<TAVRO/>\xfe\xfe\xfe\xfe"));
    restore (malformed ("<TAVRO a=\"\xc1\xaf\xc1\xaf\xc1\xaf\"/>"));
    // None of the five blocks changes anything in the target.
    EXPECT_TRUE (ProcessorSnapshot (target) == before);
}

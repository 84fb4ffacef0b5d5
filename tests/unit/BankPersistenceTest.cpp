// The whole bank persisted: in the host state beside the parameters, and alone in a bank file.
// Both carry the same BANK tree and refuse it by the same rules, so one table of malformed
// trees runs through both; a refusal must leave the processor exactly as it was.
#include "BankTree.h"
#include "MelodyTree.h"
#include "PersistenceSupport.h"
#include "PlaybackHarness.h"
#include "ProcessorSnapshot.h"
#include "StateBlock.h"

#include <map>

namespace
{

// Each map key is used as a pattern index and marked filled; indices left out keep the bank's
// default pattern and stay unfilled. The keys must be pattern indices and the chain no longer than
// the bank's chain array, since both are used as given.
vn::PatternBank bankOf (const std::map<int, vn::Melody>& patterns, int selected, const std::vector<vn::ChainEntry>& chain = {})
{
    vn::PatternBank bank;
    for (const auto& [index, pattern] : patterns)
    {
        bank.patterns[(size_t) index] = pattern;
        bank.filled[(size_t) index] = true;
    }
    bank.selected = selected;
    // Each entry goes at the current chainLength, which then grows by one, so the chain keeps the
    // vector's order.
    for (const auto& entry : chain)
        bank.chain[(size_t) bank.chainLength++] = entry;
    return bank;
}

// All eight patterns and a full chain of every repeat count.
vn::PatternBank fullBank()
{
    // Pattern 0 gets variedPhrase (0) and pattern i gets variedPhrase (40 + i), so pattern 3 holds
    // variedPhrase (43). Chain entry i names pattern (i * 3) % patternCount with i + 1 repeats.
    // With eight patterns that gives A x1 and then D x2, which the bank-file text check expects,
    // and selected 7 gives the selected="7" it expects.
    std::map<int, vn::Melody> patterns;
    for (int i = 0; i < vn::patternCount; ++i)
        patterns[i] = variedPhrase (i == 0 ? 0 : 40 + i);
    std::vector<vn::ChainEntry> chain;
    for (int i = 0; i < vn::maxChainEntries; ++i)
        chain.push_back ({ (i * 3) % vn::patternCount, i + 1 });
    return bankOf (patterns, 7, chain);
}

// Patterns A, C and F filled, C selected, a chain through all three.
vn::PatternBank sparseBank()
{
    // A x16 is the largest repeat count the mutations accept, and selecting C (2) makes the
    // "selected A" mutation a real change.
    return bankOf ({ { 0, variedPhrase (61) }, { 2, variedPhrase (62) }, { 5, variedPhrase (63) } }, 2,
                   { { 5, 2 }, { 0, 16 }, { 2, 1 }, { 5, 1 } });
}

// playing is the pattern reported as playing before the save. It may name an empty pattern, as 4
// (E) does in the sparse case.
struct BankCase
{
    const char* what;
    vn::PatternBank bank;
    int playing;
};

// The cases cover a bank made by holding, a sparse bank with an empty pattern playing, a bank with
// only the last pattern, and every pattern with the longest chain.
std::vector<BankCase> banksThatRoundTrip()
{
    return {
        { "one pattern, no chain", vn::PatternBank::holding (variedPhrase (60)), 0 },
        { "sparse, an empty pattern playing", sparseBank(), 4 },
        { "only H, chained once", bankOf ({ { 7, variedPhrase (64) } }, 7, { { 7, 1 } }), 7 },
        { "full bank, full chain", fullBank(), 3 },
    };
}

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Helpers over a BANK tree. pattern finds a child by its "name" property, chain finds the CHAIN
// child, and entry finds the index-th child of CHAIN. set writes a property without undo.
juce::ValueTree pattern (const juce::ValueTree& bank, const char* name) { return bank.getChildWithProperty ("name", name); }
juce::ValueTree chain (const juce::ValueTree& bank) { return bank.getChildWithName ("CHAIN"); }
juce::ValueTree entry (const juce::ValueTree& bank, int index) { return chain (bank).getChild (index); }
void set (juce::ValueTree tree, const char* name, const juce::var& value) { tree.setProperty (name, value, nullptr); }

// apply edits the BANK tree in place; accepted says whether the edited bank must still load and so
// change the processor.
struct Mutation
{
    const char* what;
    std::function<void (juce::ValueTree&)> apply;
    bool accepted;
};

// Changes to the BANK tree of sparseBank(): patterns A, C, F; chain F x2, A x16, C, F.
const std::vector<Mutation> bankMutations {
    { "unchanged", [] (auto&) {}, true },
    { "selected A", [] (auto& b) { set (b, "selected", "0"); }, true },
    { "an empty chain", [] (auto& b) { chain (b).removeAllChildren (nullptr); }, true },
    { "missing CHAIN", [] (auto& b) { b.removeChild (chain (b), nullptr); }, false },
    { "two CHAIN", [] (auto& b) { b.appendChild (chain (b).createCopy(), nullptr); }, false },
    { "CHAIN before the patterns", [] (auto& b) { b.moveChild (b.indexOf (chain (b)), 0, nullptr); }, false },
    { "no PATTERN", [] (auto& b) { b.removeChild (0, nullptr); b.removeChild (0, nullptr); b.removeChild (0, nullptr);
                                   // Patterns precede CHAIN, so three removals at index 0 drop A,
                                   // C and F. The chain is emptied too, so the missing patterns
                                   // are the only fault and not entries naming absent patterns.
                                   chain (b).removeAllChildren (nullptr); }, false },
    { "duplicate PATTERN name", [] (auto& b) { set (pattern (b, "F"), "name", "C"); }, false },
    { "patterns out of order", [] (auto& b) { b.moveChild (0, 2, nullptr); }, false },
    { "PATTERN named I", [] (auto& b) { set (pattern (b, "F"), "name", "I"); }, false },
    { "PATTERN named in lower case", [] (auto& b) { set (pattern (b, "F"), "name", "f"); }, false },
    { "PATTERN named by number", [] (auto& b) { set (pattern (b, "F"), "name", "5"); }, false },
    { "PATTERN without MELODY", [] (auto& b) { pattern (b, "A").removeAllChildren (nullptr); }, false },
    { "PATTERN with two MELODY", [] (auto& b) { auto a = pattern (b, "A"); a.appendChild (a.getChild (0).createCopy(), nullptr); }, false },
    { "PATTERN of another type", [] (auto& b) { juce::ValueTree other ("SLOT"); other.copyPropertiesAndChildrenFrom (pattern (b, "A"), nullptr);
                                                // The copy keeps A's properties and MELODY child and
                                                // takes A's place at index 0, so only the type
                                                // differs.
                                                b.removeChild (0, nullptr); b.addChild (other, 0, nullptr); }, false },
    { "PATTERN holding an invalid phrase", [] (auto& b) { pattern (b, "C").getChild (0).getChild (0).setProperty ("degree", "99", nullptr); }, false },
    { "entry naming an empty pattern", [] (auto& b) { set (entry (b, 1), "pattern", "B"); }, false },
    { "entry naming a pattern by number", [] (auto& b) { set (entry (b, 1), "pattern", "0"); }, false },
    { "repeats 0", [] (auto& b) { set (entry (b, 0), "repeats", "0"); }, false },
    { "repeats 17", [] (auto& b) { set (entry (b, 0), "repeats", "17"); }, false },
    { "repeats 16", [] (auto& b) { set (entry (b, 0), "repeats", "16"); }, true },
    { "repeats 02", [] (auto& b) { set (entry (b, 0), "repeats", "02"); }, false },
    { "repeats +2", [] (auto& b) { set (entry (b, 0), "repeats", "+2"); }, false },
    { "repeats 2.0", [] (auto& b) { set (entry (b, 0), "repeats", "2.0"); }, false },
    { "repeats empty", [] (auto& b) { set (entry (b, 0), "repeats", ""); }, false },
    { "entry without repeats", [] (auto& b) { entry (b, 0).removeProperty ("repeats", nullptr); }, false },
    { "entry of another type", [] (auto& b) { juce::ValueTree other ("STEP"); other.copyPropertiesFrom (entry (b, 0), nullptr);
                                              // The STEP copy keeps the first entry's properties
                                              // and replaces it at index 0, so only the type
                                              // differs.
                                              chain (b).removeChild (0, nullptr); chain (b).addChild (other, 0, nullptr); }, false },
    { "entry with a child", [] (auto& b) { entry (b, 0).appendChild (juce::ValueTree ("X"), nullptr); }, false },
    { "17 entries", [] (auto& b) { for (int i = 0; i < 13; ++i) chain (b).appendChild (entry (b, 0).createCopy(), nullptr); }, false },
    { "16 entries", [] (auto& b) { for (int i = 0; i < 12; ++i) chain (b).appendChild (entry (b, 0).createCopy(), nullptr); }, true },
    { "selected empty", [] (auto& b) { set (b, "selected", "1"); }, false },
    { "selected 8", [] (auto& b) { set (b, "selected", "8"); }, false },
    { "selected 02", [] (auto& b) { set (b, "selected", "02"); }, false },
    { "selected -0", [] (auto& b) { set (b, "selected", "-0"); }, false },
    { "selected C", [] (auto& b) { set (b, "selected", "C"); }, false },
    { "no selected", [] (auto& b) { b.removeProperty ("selected", nullptr); }, false },
    { "extra attribute on BANK", [] (auto& b) { set (b, "version", "1"); }, false },
    { "extra attribute on PATTERN", [] (auto& b) { set (pattern (b, "A"), "filled", "1"); }, false },
    { "extra attribute on CHAIN", [] (auto& b) { set (chain (b), "on", "1"); }, false },
    { "extra attribute on an entry", [] (auto& b) { set (entry (b, 2), "bars", "4"); }, false },
    { "another child", [] (auto& b) { b.addChild (juce::ValueTree ("NOTE"), 1, nullptr); }, false },
};

// source holds the sparse bank and target the full one with pattern 6 reported playing. Any
// accepted restore from source therefore changes target, and a refusal can be told by an unchanged
// snapshot.
struct BankPersistence : ScratchFolder
{
    juce::ScopedJuceInitialiser_GUI gui;
    ReportingProcessor source;
    ReportingProcessor target;

    void SetUp() override
    {
        ScratchFolder::SetUp();
        ASSERT_TRUE (source.setBank (sparseBank()));
        ASSERT_TRUE (target.setBank (fullBank()));
        target.report ([] (tavro::PlaybackStatus& s) { s.playingPattern = 6; });
    }

    // A state of `source` with its BANK changed.
    juce::MemoryBlock stateWith (const Mutation& mutation)
    {
        // The BANK child shares its data with tree, so the mutation edits tree itself before it is
        // encoded back into a state block.
        auto tree = treeOfBlock (stateOf (source));
        auto bank = tree.getChildWithName ("BANK");
        mutation.apply (bank);
        return blockOfTree (tree);
    }

    // A bank file of `source`'s bank, changed.
    juce::File fileWith (const Mutation& mutation)
    {
        // Each call rewrites the same file from source's current bank, so earlier mutations never
        // accumulate.
        auto bank = vn::bankTree (source.bank());
        mutation.apply (bank);
        const auto f = file ("changed.tavrobank");
        EXPECT_TRUE (f.replaceWithText (bank.createXml()->toString()));
        return f;
    }
};

} // namespace

TEST_F (BankPersistence, BanksAndTheirPlayingPatternRoundTripThroughTheState)
{
    for (const auto& c : banksThatRoundTrip())
    {
        ASSERT_TRUE (source.setBank (c.bank)) << c.what;
        source.report ([&c] (tavro::PlaybackStatus& s) { s.playingPattern = c.playing; });
        // Parameters are set away from their defaults so the restore can be seen to carry them
        // beside the bank.
        setHostParameter (source, tavro::parameters::pattern.id, 2.0f);
        setHostParameter (source, tavro::parameters::chain.id, 1.0f);

        const auto state = stateOf (source);
        target.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (target.bank(), c.bank) << c.what;
        EXPECT_EQ (target.statePlayingPattern(), c.playing) << c.what;
        EXPECT_EQ (plainValue (target, tavro::parameters::pattern.id), 2.0f) << c.what;
        EXPECT_EQ (plainValue (target, tavro::parameters::chain.id), 1.0f) << c.what;
        // Saved again before any block played, the restored pattern is what plays.
        EXPECT_EQ (stateOf (target), state) << c.what;
    }
}

TEST_F (BankPersistence, BanksRoundTripThroughBankFiles)
{
    // One file serves every case; contents() at the end shows that no temporary or other file is
    // left beside it.
    const auto f = file ("round.tavrobank");
    for (const auto& c : banksThatRoundTrip())
    {
        ASSERT_TRUE (source.setBank (c.bank)) << c.what;
        ASSERT_TRUE (source.saveBank (f)) << c.what;
        ASSERT_TRUE (target.loadBank (f)) << c.what;
        EXPECT_EQ (target.bank(), c.bank) << c.what;
    }
    EXPECT_EQ (contents(), juce::StringArray ("round.tavrobank"));

    const auto text = f.loadFileAsString();
    // The file holds the last case written, the full bank, so BANK carries selected="7" and
    // pattern A comes first.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<BANK selected=\"7\">\r\n  <PATTERN name=\"A\">\r\n    <MELODY "));
    EXPECT_TRUE (text.contains ("<CHAIN>\r\n    <ENTRY pattern=\"A\" repeats=\"1\"/>\r\n    <ENTRY pattern=\"D\" repeats=\"2\"/>"));
    EXPECT_TRUE (text.endsWith ("</CHAIN>\r\n</BANK>\r\n"));
    // A bank file holds only the bank, never parameters or the playing pattern.
    EXPECT_FALSE (text.contains ("PARAM") || text.contains ("playingPattern"));
}

TEST_F (BankPersistence, MalformedBanksAreRefusedAsStatesAndAsFilesWithoutAChange)
{
    // Each mutation runs twice, once as a host state and once as a bank file, each time from a
    // fresh full bank, so one mutation's result cannot hide another's.
    for (const auto& mutation : bankMutations)
    {
        ASSERT_TRUE (target.setBank (fullBank()));
        const ProcessorSnapshot before (target);
        const auto state = stateWith (mutation);
        target.setStateInformation (state.getData(), (int) state.getSize());
        // An accepted mutation must change target, since source's sparse bank differs from the
        // full one; a refused one must leave the whole snapshot equal.
        EXPECT_EQ (ProcessorSnapshot (target) != before, mutation.accepted) << "state: " << mutation.what;

        ASSERT_TRUE (target.setBank (fullBank()));
        const ProcessorSnapshot beforeFile (target);
        EXPECT_EQ (target.loadBank (fileWith (mutation)), mutation.accepted) << "file: " << mutation.what;
        EXPECT_EQ (ProcessorSnapshot (target) != beforeFile, mutation.accepted) << "file: " << mutation.what;
    }
}

TEST_F (BankPersistence, RefusedBankFilesLeaveTheBank)
{
    const auto saved = file ("saved.tavrobank");
    ASSERT_TRUE (source.saveBank (saved));
    const auto text = saved.loadFileAsString();
    // The largest readable file: the saved bank with blanks before its root.
    const auto padded = [&text] (int size)
    {
        const auto header = text.upToFirstOccurrenceOf ("<BANK", false, false);
        return header + juce::String::repeatedString (" ", size - (int) text.getNumBytesAsUTF8()) + text.substring (header.length());
    };

    struct Case { const char* what; juce::String content; bool accepted; };
    const Case cases[] = {
        { "262144 bytes", padded (262144), true },
        { "262145 bytes", padded (262145), false },
        { "a phrase file", vn::melodyTree (variedPhrase (3)).createXml()->toString(), false },
        { "a host state's text", treeOfBlock (stateOf (source)).createXml()->toString(), false },
        { "empty", "", false },
        { "cut short", text.dropLastCharacters (20), false },
        { "a document type declaration", "<!DOCTYPE BANK []>" + text.fromFirstOccurrenceOf ("<BANK", true, false), false },
    };
    for (const auto& c : cases)
    {
        const auto f = file ("case.tavrobank");
        ASSERT_TRUE (f.replaceWithData (c.content.toRawUTF8(), c.content.getNumBytesAsUTF8())) << c.what;
        ASSERT_TRUE (target.setBank (fullBank()));
        EXPECT_EQ (target.loadBank (f), c.accepted) << c.what;
        // An accepted file holds source's sparse bank; any refusal keeps the full bank target had.
        EXPECT_EQ (target.bank(), c.accepted ? sparseBank() : fullBank()) << c.what;
    }

    ASSERT_TRUE (target.setBank (fullBank()));
    // A missing file and a folder are refused the same way, and the bank stays as it was.
    EXPECT_FALSE (target.loadBank (file ("missing.tavrobank")));
    EXPECT_FALSE (target.loadBank (folder));
    EXPECT_EQ (target.bank(), fullBank());
}

TEST_F (BankPersistence, FailedSavesLeaveWhatWasThere)
{
    // The shared helper runs the save as its write, with the bank file's extension.
    expectFailedWritesLeaveWhatWasThere ([this] (const juce::File& f) { return source.saveBank (f); }, ".tavrobank");
}

// The restored playing pattern is chosen on the audio thread: it plays from the next block,
// whether or not the host prepares playback after the restore, and whatever the "pattern"
// parameter says.
TEST (RestoredPlayingPattern, PlaysFromTheFirstBlock)
{
    // Each pass runs with and without prepareToPlay after the restore, since the pattern must play
    // either way.
    for (const bool preparedAfterRestore : { false, true })
    {
        PlaybackHarness saved, restored;
        ASSERT_TRUE (saved.processor.setBank (sparseBank()));
        saved.setParameter (tavro::parameters::pattern.id, 5.0f);
        // With the transport stopped, the chosen pattern F plays from the first block.
        saved.run (256); // stopped: F plays at once
        ASSERT_EQ (saved.processor.playbackStatus().playingPattern, 5);
        // The parameter moves on to A after the last block: the state still plays F.
        saved.setParameter (tavro::parameters::pattern.id, 0.0f);
        const auto block = stateOf (saved.processor);

        // Before the restore, restored runs its own block with pattern 3, so an unchanged result
        // would show as 3, not 5.
        restored.setParameter (tavro::parameters::pattern.id, 3.0f);
        restored.run (256);
        restored.processor.setStateInformation (block.getData(), (int) block.getSize());
        // The state's playing pattern is reported at once, before any block takes it.
        EXPECT_EQ (restored.processor.statePlayingPattern(), 5) << preparedAfterRestore;
        if (preparedAfterRestore)
            restored.processor.prepareToPlay (48000.0, 512);

        restored.run (256);
        EXPECT_EQ (restored.processor.playbackStatus().playingPattern, 5) << preparedAfterRestore;
        EXPECT_EQ (restored.processor.statePlayingPattern(), 5) << preparedAfterRestore;
        // Taken once: a later choice through the parameter plays as usual.
        restored.setParameter (tavro::parameters::pattern.id, 2.0f);
        restored.run (256);
        EXPECT_EQ (restored.processor.playbackStatus().playingPattern, 2) << preparedAfterRestore;
        EXPECT_EQ (restored.processor.statePlayingPattern(), 2) << preparedAfterRestore;
    }
}

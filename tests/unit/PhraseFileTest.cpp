/*
 * Checks saving and loading of phrase files through the processor: round trips of many varied
 * phrases, the exact text layout, loading whatever the extension or text encoding, a size cap, and
 * a range of broken or hostile inputs that must be refused. Each test gets a fresh scratch folder
 * and a processor already holding variedPhrase (31). A refused load is told apart from an accepted
 * one by comparing the processor's phrase with what it held before. Failed saves reuse the shared
 * check that what was on disk stays as it was.
 */
#include "MelodyTree.h"
#include "PersistenceSupport.h"
#include "Plugin.h"

namespace
{

struct PhraseFileTest : ScratchFolder
{
    // Declared before the processor, so the framework is initialised before the processor is built
    // and shut down only after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    TavroProcessor processor;

    void SetUp() override
    {
        ScratchFolder::SetUp();
        // Every test starts from this phrase, so a load that is refused can be seen to leave it in
        // place.
        ASSERT_TRUE (processor.setMelody (variedPhrase (31)));
    }

    // The phrase file text of a phrase, as another program would save it.
    static juce::String phraseText (const vn::Melody& m) { return vn::melodyTree (m).createXml()->toString(); }

    // Takes a snapshot of the phrase before the load, so the check holds whatever phrase is
    // current; `what` labels any failure.
    void expectLoadRefused (const juce::File& f, const juce::String& what)
    {
        const auto before = processor.melody();
        EXPECT_FALSE (processor.loadPhrase (f)) << what;
        EXPECT_EQ (processor.melody(), before) << what;
    }
};

} // namespace

// One reader loads every file in turn, so each load must replace everything the previous one set;
// the same file name is rewritten each round, and only that one file may remain.
TEST_F (PhraseFileTest, ManyPhrasesComeBackEqual)
{
    TavroProcessor reader;
    for (int n = 0; n < 100; ++n)
    {
        const auto f = file ("round.tavro");
        ASSERT_TRUE (processor.setMelody (variedPhrase (n)));
        ASSERT_TRUE (processor.savePhrase (f)) << n;
        ASSERT_TRUE (reader.loadPhrase (f)) << n;
        EXPECT_EQ (reader.melody(), processor.melody()) << n;
    }
    EXPECT_EQ (contents(), juce::StringArray ("round.tavro"));
}

TEST_F (PhraseFileTest, TextFormat)
{
    const auto f = file ("format.tavro");
    ASSERT_TRUE (processor.savePhrase (f));
    const auto text = f.loadFileAsString();
    // Line ends are CRLF throughout, and the root carries version 1 and seed 31, the seed
    // variedPhrase sets from its argument.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<MELODY version=\"1\" seed=\"31\" key="));
    EXPECT_TRUE (text.contains ("\r\n  <STEP degree="));
    EXPECT_TRUE (text.endsWith ("</MELODY>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    // The file holds the phrase alone: no editor size and no parameter entries from the host
    // state.
    EXPECT_FALSE (text.contains ("editorWidth") || text.contains ("PARAM"));
}

TEST_F (PhraseFileTest, LoadingReplacesThePhraseWhateverTheExtension)
{
    const auto phrase = variedPhrase (5);
    const auto f = file ("other.xml");
    ASSERT_TRUE (f.replaceWithText (phraseText (phrase)));
    EXPECT_TRUE (processor.loadPhrase (f));
    EXPECT_EQ (processor.melody(), phrase);
}

// 65536 bytes is the largest file accepted; one byte more is refused and leaves the previous
// phrase.
TEST_F (PhraseFileTest, SizeLimit)
{
    const auto text = phraseText (variedPhrase (6));
    struct Case { int64_t size; bool accepted; };
    for (const auto& c : { Case { 65536, true }, Case { 65537, false } })
    {
        // Trailing spaces after the root element leave the document as it is.
        const auto f = file ("padded.tavro");
        // The padding is the target size minus the text's UTF-8 byte count; a 4000-byte text, for
        // example, would get 61536 spaces in the first case.
        ASSERT_TRUE (f.replaceWithText (text + juce::String::repeatedString (" ", (int) (c.size - (int64_t) text.getNumBytesAsUTF8()))));
        ASSERT_EQ (f.getSize(), c.size);
        // Reset before each case, so the refusal in the second case is judged against phrase 31
        // and not against the phrase the first case loaded.
        ASSERT_TRUE (processor.setMelody (variedPhrase (31)));
        EXPECT_EQ (processor.loadPhrase (f), c.accepted) << c.size;
        EXPECT_EQ (processor.melody(), c.accepted ? variedPhrase (6) : variedPhrase (31)) << c.size;
    }
}

TEST_F (PhraseFileTest, RefusedFilesLeaveThePhrase)
{
    auto invalid = variedPhrase (7);
    // A degree of -1 makes the phrase invalid, so its file is well formed XML yet must not be
    // loaded.
    invalid.steps[50].degree = -1;

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The host state as XML text: a well formed document whose root is not a phrase.
    const auto stateXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->toString();

    // 9362 nested elements take 9362 × 7 = 65534 bytes, just under the size cap, so only the depth
    // of nesting can make this file fail.
    const juce::String deep = juce::String::repeatedString ("<a>", 9362) + juce::String::repeatedString ("</a>", 9362);
    const auto phrase = phraseText (variedPhrase (8));

    struct Case { const char* what; juce::String text; };
    // Each text is written as UTF-8 into the same file and must be refused, leaving phrase 31; the
    // last three cases must also make loading end rather than read, spin or expand forever.
    const Case cases[] = {
        { "empty file", "" },
        { "not XML", "MELODY version=1" },
        { "root is the host state", stateXml },
        { "root of another name", phrase.replace ("MELODY", "PHRASE") },
        { "invalid phrase", phraseText (invalid) },
        { "cut short", phrase.substring (0, phrase.length() / 2) },
        { "nesting as deep as the size allows", deep },
        { "a declaration that reads a device without end",
          phrase.replace ("<MELODY", "<!DOCTYPE MELODY SYSTEM \"/dev/zero\">\r\n<MELODY").replace ("tempo=\"", "tempo=\"&t;") },
        { "a processing instruction the parser loops on",
          phrase.replace ("<STEP", "<?x?>text<STEP") },
        { "an entity the parser expands without end",
          phrase.replace ("<MELODY", "<!DOCTYPE MELODY [<!ENTITY t \"1&t;\">]>\r\n<MELODY").replace ("tempo=\"", "tempo=\"&t;") },
    };
    for (const auto& c : cases)
    {
        const auto f = file ("refused.tavro");
        ASSERT_TRUE (f.replaceWithText (c.text));
        expectLoadRefused (f, c.what);
    }

    // Bytes no string of the framework may hold: a character in more bytes than it needs.
    auto overlong = phrase.toStdString();
    // The two bytes go right after the opening quote of the key attribute; 5 is the length of
    // key=".
    overlong.insert (overlong.find ("key=\"") + 5, "\xc1\xaf");
    // Written as raw bytes, because a framework string could not hold them.
    ASSERT_TRUE (file ("overlong.tavro").replaceWithData (overlong.data(), overlong.size()));
    expectLoadRefused (file ("overlong.tavro"), "an overlong character");

    // Paths that are not a readable file of limited size must be refused in the same way.
    expectLoadRefused (file ("missing.tavro"), "missing file");
    expectLoadRefused (folder, "a folder");
    expectLoadRefused (juce::File ("/dev/zero"), "a device that never ends");
}

TEST_F (PhraseFileTest, Utf16TextIsReadLikeUtf8)
{
    const auto phrase = variedPhrase (9);
    const auto f = file ("wide.tavro");
    // Written as UTF-16 with a byte order mark; the loader must detect it and read the same
    // phrase.
    ASSERT_TRUE (f.replaceWithText (phraseText (phrase), true, true));
    EXPECT_TRUE (processor.loadPhrase (f));
    EXPECT_EQ (processor.melody(), phrase);
}

TEST_F (PhraseFileTest, SavingReplacesAnExistingFile)
{
    const auto f = file ("existing.tavro");
    ASSERT_TRUE (f.replaceWithText ("old"));
    EXPECT_TRUE (processor.savePhrase (f));
    // The old content is replaced completely, and no temporary file is left beside it.
    EXPECT_EQ (f.loadFileAsString(), phraseText (processor.melody()));
    EXPECT_EQ (contents(), juce::StringArray ("existing.tavro"));
}

TEST_F (PhraseFileTest, FailedSavesLeaveWhatWasThere)
{
    // A save into an occupied folder, into a missing folder, or past a 100-byte file size cap must
    // return false and leave every existing file as it was.
    expectFailedWritesLeaveWhatWasThere ([this] (const juce::File& f) { return processor.savePhrase (f); }, ".tavro");
}

/*
 * Tests the conversion between vn::Melody and a juce::ValueTree of type MELODY with 16 header
 * properties and 64 STEP children, and the helpers that guard stored text: canonicalInteger,
 * parsePersistedXml, persistedText and isSafeBase64Text. Reading is checked on typed trees from
 * melodyTree() and on trees that have been through XML text, where every value becomes a string.
 * expectReadings applies one change at a time to a text tree of a valid phrase and demands that a
 * refused read leaves the destination record as it was. Apart from the version, numbers must be
 * canonical decimal and the shape must match exactly.
 */
#include "MelodyTree.h"
#include "PersistenceSupport.h"

#include <algorithm>
#include <functional>

namespace
{

// The order melodyTree() writes header properties in; the reader accepts them in any order, as a
// later test shows.
const char* const propertyOrder[] = { "version", "seed", "key", "octave", "scale", "harmony", "progression", "length",
                                      "style", "range", "density", "accents", "slides", "gate", "swing", "tempo" };
const char* const stepPropertyOrder[] = { "degree", "rest", "accent", "slide", "locked" };

// What a phrase file or host state holds: every value as text.
juce::ValueTree throughXmlText (const juce::ValueTree& tree)
{
    // Writing to a string and parsing it back turns every typed property into text; a parse
    // failure gives an invalid tree.
    const auto xml = juce::parseXML (tree.createXml()->toString());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// A phrase unlike the ones the cases start from, so that a reader that touches it shows.
vn::Melody untouchedSentinel()
{
    // A field that a refused read had partly written would make the record differ from a freshly
    // built sentinel, so each rejection compares against a new one.
    auto m = variedPhrase (4242);
    m.tempo = 99;
    return m;
}

// One mutation of a text tree, its label for failure messages, and whether readMelody should still
// accept the result.
struct Change
{
    const char* what;
    std::function<void (juce::ValueTree&)> apply;
    bool accepted;
};

// Values are stored as strings so a change looks like what XML text carries; the null argument
// means no undo manager records it.
void setText (juce::ValueTree& tree, const char* name, const char* text) { tree.setProperty (name, text, nullptr); }
void setStepText (juce::ValueTree& tree, int step, const char* name, const char* text)
{
    tree.getChild (step).setProperty (name, text, nullptr);
}

// Runs each change on a fresh text tree of a valid phrase and reads it back.
void expectReadings (const std::vector<Change>& changes)
{
    // Each change starts from its own fresh text tree of the same source, so earlier changes
    // cannot accumulate.
    const auto source = variedPhrase (7);
    for (const auto& change : changes)
    {
        auto tree = throughXmlText (vn::melodyTree (source));
        change.apply (tree);
        // On acceptance out is overwritten and not checked further; on refusal it must still equal
        // the sentinel.
        auto out = untouchedSentinel();
        EXPECT_EQ (vn::readMelody (tree, out), change.accepted) << change.what;
        if (! change.accepted)
        {
            EXPECT_EQ (out, untouchedSentinel()) << change.what;
        }
    }
}

} // namespace

TEST (MelodyTree, ValidPhrasesComeBackEqualTypedAndThroughXmlText)
{
    // For 400 varied phrases, reading the typed tree and its XML-text round trip must each give
    // back an equal record; valid() is asserted first because the reader refuses invalid records.
    for (int n = 0; n < 400; ++n)
    {
        const auto phrase = variedPhrase (n);
        ASSERT_TRUE (phrase.valid()) << n;

        vn::Melody typed, text;
        EXPECT_TRUE (vn::readMelody (vn::melodyTree (phrase), typed)) << n;
        EXPECT_EQ (typed, phrase) << n;
        EXPECT_TRUE (vn::readMelody (throughXmlText (vn::melodyTree (phrase)), text)) << n;
        EXPECT_EQ (text, phrase) << n;
    }
}

TEST (MelodyTree, WriterShapeAndOrder)
{
    auto phrase = variedPhrase (0);
    // Length 16 with data in step 63 shows the writer keeps all 64 steps, hidden ones included.
    phrase.length = 16;
    phrase.steps[63] = { 1, true, false, true, false };
    const auto tree = vn::melodyTree (phrase);

    EXPECT_TRUE (tree.hasType ("MELODY"));
    ASSERT_EQ (tree.getNumProperties(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), propertyOrder[i]);
    // The seed is written as a 64-bit integer, so a value above the signed 32-bit range such as
    // 4294967295 keeps its value.
    EXPECT_TRUE (tree["seed"].isInt64());
    EXPECT_EQ (tree["seed"].toString(), "4294967295");

    ASSERT_EQ (tree.getNumChildren(), 64);
    for (const auto& step : tree)
    {
        EXPECT_TRUE (step.hasType ("STEP"));
        EXPECT_EQ (step.getNumChildren(), 0);
        ASSERT_EQ (step.getNumProperties(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (step.getPropertyName (i).toString(), stepPropertyOrder[i]);
    }
    // Flags are written as the texts 0 and 1.
    EXPECT_EQ (tree.getChild (63).createXml()->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<STEP degree=\"1\" rest=\"1\" accent=\"0\" slide=\"1\" locked=\"0\"/>");
}

TEST (MelodyTree, DefaultRecordAsXmlText)
{
    const auto xml = vn::melodyTree (vn::Melody()).createXml();
    EXPECT_TRUE (xml->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine())
                     .startsWith ("<MELODY version=\"1\" seed=\"1\" key=\"0\" octave=\"1\" scale=\"0\" harmony=\"0\" "
                                  "progression=\"0\" length=\"32\" style=\"0\" range=\"2\" density=\"85\" accents=\"35\" "
                                  "slides=\"25\" gate=\"65\" swing=\"0\" tempo=\"145\">"
                                  "<STEP degree=\"0\" rest=\"0\" accent=\"0\" slide=\"0\" locked=\"0\"/>"));
}

TEST (MelodyTree, InvalidRecordIsWrittenButNotReadBack)
{
    auto phrase = variedPhrase (3);
    // span() is one past the top degree, so a hidden step makes the record invalid; the writer
    // still writes it, but the reader refuses it without touching out.
    phrase.steps[63].degree = phrase.span();
    const auto tree = vn::melodyTree (phrase);
    EXPECT_EQ (tree.getNumChildren(), 64);

    auto out = untouchedSentinel();
    EXPECT_FALSE (vn::readMelody (tree, out));
    EXPECT_EQ (out, untouchedSentinel());
}

TEST (MelodyTree, ShapeMustMatchExactly)
{
    // An extra, missing or renamed property or child, another type on the root or a step, or a
    // step with children fails the read. The last two cases set scale 10 and range 1 and first
    // zero every degree so that only step 40 matters: degree 4, the span's top, reads, and 5 is
    // refused even though step 40 lies past length 16.
    expectReadings ({
        { "unchanged", [] (auto&) {}, true },
        { "63 children", [] (auto& t) { t.removeChild (63, nullptr); }, false },
        { "65 children", [] (auto& t) { t.appendChild (t.getChild (0).createCopy(), nullptr); }, false },
        { "17th property", [] (auto& t) { setText (t, "comment", "x"); }, false },
        { "tempo renamed", [] (auto& t) { t.removeProperty ("tempo", nullptr); setText (t, "tempi", "145"); }, false },
        { "seed renamed", [] (auto& t) { t.removeProperty ("seed", nullptr); setText (t, "Seed", "1"); }, false },
        { "another type", [] (auto& t) { juce::ValueTree other ("PHRASE"); other.copyPropertiesAndChildrenFrom (t, nullptr);
                                         t = other; }, false },
        { "step of another type", [] (auto& t) { auto c = t.getChild (5).createCopy(); t.removeChild (5, nullptr);
                                                 juce::ValueTree s ("NOTE"); s.copyPropertiesFrom (c, nullptr);
                                                 t.addChild (s, 5, nullptr); }, false },
        { "step with sixth property", [] (auto& t) { setStepText (t, 9, "velocity", "1"); }, false },
        { "step with a child", [] (auto& t) { t.getChild (9).appendChild (juce::ValueTree ("STEP"), nullptr); }, false },
        { "step flag renamed", [] (auto& t) { auto s = t.getChild (2); s.removeProperty ("locked", nullptr);
                                              setStepText (t, 2, "lock", "0"); }, false },
        { "hidden step out of the span", [] (auto& t) { setText (t, "length", "16"); setText (t, "scale", "10");
                                                        setText (t, "range", "1");
                                                        for (int k = 0; k < 64; ++k) setStepText (t, k, "degree", "0");
                                                        setStepText (t, 40, "degree", "5"); }, false },
        { "hidden step at the span's top", [] (auto& t) { setText (t, "length", "16"); setText (t, "scale", "10");
                                                          setText (t, "range", "1");
                                                          for (int k = 0; k < 64; ++k) setStepText (t, k, "degree", "0");
                                                          setStepText (t, 40, "degree", "4"); }, true },
    });
}

TEST (MelodyTree, PropertyOrderIsFreeButStepOrderIsThePhrase)
{
    const auto phrase = variedPhrase (11);
    const auto written = vn::melodyTree (phrase);

    // Properties are copied in reverse order and children appended from 63 down: properties are
    // looked up by name, but the n-th child becomes step n, so the steps come back reversed.
    juce::ValueTree reordered ("MELODY");
    for (int i = written.getNumProperties(); --i >= 0;)
        reordered.setProperty (written.getPropertyName (i), written[written.getPropertyName (i)], nullptr);
    for (int k = 63; k >= 0; --k)
        reordered.appendChild (written.getChild (k).createCopy(), nullptr);

    auto reversed = phrase;
    std::reverse (reversed.steps.begin(), reversed.steps.end());
    vn::Melody out;
    ASSERT_TRUE (vn::readMelody (reordered, out));
    EXPECT_EQ (out, reversed);
}

TEST (MelodyTree, HeaderNumbersMustBeCanonicalDecimalText)
{
    std::vector<Change> changes;
    // Only the spelling an integer prints as is accepted: no leading zero, sign, white space,
    // fraction, exponent, hex, non-ASCII digit or empty text. A typed int passes but a typed
    // double does not, and tempo -1 parses yet fails valid().
    const std::pair<const char*, bool> texts[] = {
        { "11", true }, { "0", true },
        { "011", false }, { "+1", false }, { "-0", false }, { " 1", false }, { "1 ", false }, { "1.0", false },
        { "1.", false }, { "1e0", false }, { "0x1", false }, { "", false }, { "1a", false }, { "--1", false },
        { "\xd9\xa1", false }, // an Arabic-Indic digit one
    };
    for (const auto& [text, accepted] : texts)
        changes.push_back ({ text, [text = text] (auto& t) { setText (t, "key", text); }, accepted });
    changes.push_back ({ "typed integer", [] (auto& t) { t.setProperty ("key", 3, nullptr); }, true });
    changes.push_back ({ "typed number", [] (auto& t) { t.setProperty ("key", 3.0, nullptr); }, false });
    changes.push_back ({ "-1 reads, then fails validity", [] (auto& t) { setText (t, "tempo", "-1"); }, false });
    expectReadings (changes);
}

TEST (MelodyTree, SeedBounds)
{
    std::vector<Change> changes;
    // The seed reads as an unsigned 32-bit value from 1 to 4294967295, so 2147483648 passes; 0,
    // 4294967296 and a value past 64 bits fail.
    const std::pair<const char*, bool> texts[] = {
        { "1", true }, { "4294967295", true }, { "2147483648", true },
        { "0", false }, { "4294967296", false }, { "-1", false }, { "01", false }, { "0004294967295", false },
        { "+1", false }, { "1.0", false }, { "1e3", false }, { "18446744073709551617", false }, { "", false },
    };
    for (const auto& [text, accepted] : texts)
        changes.push_back ({ text, [text = text] (auto& t) { setText (t, "seed", text); }, accepted });
    changes.push_back ({ "typed 64-bit", [] (auto& t) { t.setProperty ("seed", (juce::int64) 4294967295, nullptr); }, true });
    expectReadings (changes);
}

// The version alone is read leniently, as the framework's integer conversion reads it.
TEST (MelodyTree, VersionReadsAsTheFrameworkConvertsIt)
{
    // Each text is first checked against juce::var's own conversion to int, so the expected
    // outcome follows the framework: 1.5, +1, 1abc and a leading space convert to 1, while x1 and
    // empty text do not. A typed 2 and a renamed property are refused.
    std::vector<Change> changes;
    const std::pair<const char*, bool> texts[] = {
        { "1", true }, { "1.5", true }, { " 1", true }, { "+1", true }, { "1abc", true }, { "01", true },
        { "2", false }, { "0", false }, { "-1", false }, { "", false }, { "x1", false }, { "-2147483648", false },
    };
    for (const auto& [text, accepted] : texts)
    {
        EXPECT_EQ ((int) juce::var (text) == 1, accepted) << text;
        changes.push_back ({ text, [text = text] (auto& t) { setText (t, "version", text); }, accepted });
    }
    changes.push_back ({ "typed 1", [] (auto& t) { t.setProperty ("version", 1, nullptr); }, true });
    changes.push_back ({ "typed 2", [] (auto& t) { t.setProperty ("version", 2, nullptr); }, false });
    changes.push_back ({ "renamed", [] (auto& t) { t.removeProperty ("version", nullptr); setText (t, "release", "1"); }, false });
    expectReadings (changes);
}

TEST (MelodyTree, StepTextsAndFlags)
{
    std::vector<Change> changes;
    // Degrees take canonical non-negative decimal; each flag, tried on step 17, accepts only the
    // texts 0 and 1 or a typed bool.
    const std::pair<const char*, bool> degrees[] = {
        { "1", true }, { "01", false }, { "1.0", false }, { "-1", false }, { "-0", false }, { "", false },
    };
    for (const auto& [text, accepted] : degrees)
        changes.push_back ({ text, [text = text] (auto& t) { setStepText (t, 3, "degree", text); }, accepted });

    const std::pair<const char*, bool> flags[] = {
        { "0", true }, { "1", true },
        { "true", false }, { "yes", false }, { "", false }, { "2", false }, { "01", false }, { " 1", false }, { "1.0", false },
    };
    for (const char* flag : { "rest", "accent", "slide", "locked" })
        for (const auto& [text, accepted] : flags)
            changes.push_back ({ text, [flag, text = text] (auto& t) { setStepText (t, 17, flag, text); }, accepted });

    changes.push_back ({ "typed flags", [] (auto& t) { t.getChild (17).setProperty ("rest", true, nullptr);
                                                       t.getChild (18).setProperty ("slide", false, nullptr); }, true });
    expectReadings (changes);
}

TEST (MelodyTree, FlagTextSetsTheStepFlag)
{
    // Text flags and a typed bool each set only the flag named, leaving the step's other flags
    // clear.
    auto tree = throughXmlText (vn::melodyTree (vn::Melody()));
    setStepText (tree, 5, "accent", "1");
    setStepText (tree, 6, "locked", "1");
    tree.getChild (7).setProperty ("rest", true, nullptr);

    vn::Melody out;
    ASSERT_TRUE (vn::readMelody (tree, out));
    EXPECT_TRUE (out.steps[5].accent);
    EXPECT_TRUE (out.steps[6].locked);
    EXPECT_TRUE (out.steps[7].rest);
    EXPECT_FALSE (out.steps[5].rest || out.steps[5].slide || out.steps[5].locked);
}

TEST (CanonicalInteger, AcceptsExactlyTheFrameworksOwnSpelling)
{
    // canonicalInteger returns the value only when the text is exactly what juce::String prints
    // for it and lies within [low, high], else no value. Bounds are 64-bit, so 9999999999 passes
    // when high allows it, while 99999999999 fails against 32-bit bounds.
    struct Case { const char* text; int64_t low, high; std::optional<int64_t> value; };
    const Case cases[] = {
        { "0", INT32_MIN, INT32_MAX, 0 },
        { "7", INT32_MIN, INT32_MAX, 7 },
        { "-7", INT32_MIN, INT32_MAX, -7 },
        { "2147483647", INT32_MIN, INT32_MAX, 2147483647 },
        { "-2147483648", INT32_MIN, INT32_MAX, INT32_MIN },
        { "2147483648", INT32_MIN, INT32_MAX, {} },
        { "-2147483649", INT32_MIN, INT32_MAX, {} },
        { "9999999999", 0, 9999999999, 9999999999 },
        { "99999999999", INT32_MIN, INT32_MAX, {} },
        { "-", INT32_MIN, INT32_MAX, {} },
        { "00", INT32_MIN, INT32_MAX, {} },
        { "0 ", INT32_MIN, INT32_MAX, {} },
        { "719", 720, 1800, {} },
        { "720", 720, 1800, 720 },
        { "1800", 720, 1800, 1800 },
        { "1801", 720, 1800, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vn::canonicalInteger (c.text, c.low, c.high), c.value) << c.text;

    // The framework's own spelling of each integer, both 32-bit extremes included, must come back
    // as that integer.
    for (int v : { 0, 1, -1, 42, 1080, -123456, INT32_MAX, INT32_MIN })
        EXPECT_EQ (vn::canonicalInteger (juce::String (v), INT32_MIN, INT32_MAX), v);
}

TEST (PersistedXml, RefusesDeclarationsAndDeepMarkupBeforeParsing)
{
    // The written phrase and 900 comments inside one element pass.
    const auto phraseXml = vn::melodyTree (vn::Melody()).createXml()->toString();
    EXPECT_NE (vn::parsePersistedXml (phraseXml), nullptr);
    EXPECT_NE (vn::parsePersistedXml ("<A>" + juce::String::repeatedString ("<!-- c -->", 900) + "</A>"), nullptr);

    // A reference to a file the parser would read to the end; and nesting deep enough to
    // overflow the stack of a host's thread.
    EXPECT_EQ (vn::parsePersistedXml ("<!DOCTYPE MELODY SYSTEM \"/dev/zero\"><MELODY version=\"&x;\"/>"), nullptr);
    EXPECT_EQ (vn::parsePersistedXml (juce::String::repeatedString ("<a>", 40000) + juce::String::repeatedString ("</a>", 40000)),
               nullptr);
    // One element holding 1024 empty children is refused while 1022 pass below, so the limit lies
    // between 1023 and 1025 elements in all.
    EXPECT_EQ (vn::parsePersistedXml ("<A>" + juce::String::repeatedString ("<B/>", 1024) + "</A>"), nullptr);

    // A processing instruction followed by text inside an element sends the parser round for
    // ever; only the leading XML declaration is let through.
    EXPECT_EQ (vn::parsePersistedXml ("<a><?\?>O"), nullptr);
    EXPECT_EQ (vn::parsePersistedXml ("<A><?note x?>text</A>"), nullptr);
    EXPECT_EQ (vn::parsePersistedXml ("<?xml version=\"1.0\"?><?xml version=\"1.0\"?><A/>"), nullptr);
    // One leading declaration after white space, with CRLF line ends, is accepted; a second
    // declaration is refused.
    EXPECT_NE (vn::parsePersistedXml (" \r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<A/>"), nullptr);

    // A text cut off inside a character reference takes the parser past its end.
    EXPECT_EQ (vn::parsePersistedXml ("<M>&#x"), nullptr);
    EXPECT_EQ (vn::parsePersistedXml ("<M>&#12"), nullptr);
    EXPECT_EQ (vn::parsePersistedXml ("<M a=\"&#x"), nullptr);
    // Complete character references in text and in attributes still parse.
    EXPECT_NE (vn::parsePersistedXml ("<M a=\"&#x41;\">&#65;</M>\r\n"), nullptr);
    EXPECT_NE (vn::parsePersistedXml ("<A>" + juce::String::repeatedString ("<B/>", 1022) + "</A>"), nullptr);
}

TEST (PersistedText, OnlyWellFormedTextInItsShortestForm)
{
    // A byte order mark selects UTF-8 or either UTF-16 order and is dropped, reading stops at a
    // zero byte, and malformed or overlong UTF-8 gives empty text rather than a partial string.
    struct Case { const char* what; std::string bytes; const char* text; };
    const Case cases[] = {
        { "ASCII", "<A/>", "<A/>" },
        { "UTF-8 byte order mark", "\xef\xbb\xbf<A/>", "<A/>" },
        { "two-byte character", "<A n=\"\xc3\xa9\"/>", "<A n=\"\xc3\xa9\"/>" },
        { "four-byte character", "\xf0\x9f\x8e\xb9", "\xf0\x9f\x8e\xb9" },
        { "up to a zero byte", std::string ("<A/>\0<B/>", 9), "<A/>" },
        { "UTF-16 little-endian", std::string ("\xff\xfe<\0A\0/\0>\0", 10), "<A/>" },
        { "UTF-16 big-endian", std::string ("\xfe\xff\0<\0A\0/\0>", 10), "<A/>" },
        { "overlong 'o'", "<A\xc1\xaf/>", "" },
        { "overlong '<'", "\xc0\xbc" "A/>", "" },
        { "cut-off sequence at the end", "<A/>\xc3", "" },
        { "lone continuation byte", "<A/>\xa9", "" },
        { "lead byte of five", "<A/>\xf8\x88\x80\x80\x80", "" },
        { "invalid byte", "\xfe\xfe\xfe\xfe", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vn::persistedText (c.bytes.data(), c.bytes.size()), juce::String::fromUTF8 (c.text)) << c.what;
}

TEST (SafeBase64Text, TakesWhatTheFrameworkWritesAndNoSizeThatWouldOverflowTheDecoder)
{
    // Random blocks from empty to 256 KiB, encoded by MemoryBlock::toBase64Encoding, must pass;
    // seed 3 makes the data repeatable.
    juce::Random random (3);
    const size_t sizes[] = { 0, 1, 2, 3, 4, 5, 6, 7, 100, 262144 };
    for (const auto size : sizes)
    {
        juce::MemoryBlock block (size);
        random.fillBitsRandomly (block.getData(), block.getSize());
        const auto text = block.toBase64Encoding();
        EXPECT_TRUE (vn::isSafeBase64Text (text.toRawUTF8(), text.getNumBytesAsUTF8())) << size;
    }

    struct Case { const char* what; std::string bytes; bool safe; };
    // The size before a dot must have no sign, leading zero or white space, stay within the signed
    // 32-bit range, and not exceed what the characters after the dot carry: four carry 24 bits,
    // three bytes, so 3.AAAA passes, and five carry 30 bits, still three whole bytes, so 4.AAAAA
    // fails. Text without a dot passes, and scanning stops at a zero byte.
    const Case cases[] = {
        { "no dot: the decoder refuses it at once", "AAAA", true },
        { "empty", "", true },
        { "a minus sign", "-1.AAAA", false },
        { "the lowest 32-bit integer", "-2147483648.AAAA", false },
        { "past the 32-bit range, read as -1", "4294967295.AAAA", false },
        { "past the 32-bit range", "2147483648.AAAA", false },
        { "more than the characters carry", "2147483647.A", false },
        { "one byte more than the characters carry", "4.AAAAA", false },
        { "as many bytes as the characters carry", "3.AAAA", true },
        { "no size", ".AAAA", false },
        { "a plus sign", "+1.AAAA", false },
        { "a leading zero", "01.AAAA", false },
        { "leading white space", " 1.AAAA", false },
        { "a negative size after a zero byte", std::string ("AAAA\0-1.AAAA", 12), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vn::isSafeBase64Text (c.bytes.data(), c.bytes.size()), c.safe) << c.what;

    // The text ends where its given size does, whatever follows in memory.
    EXPECT_TRUE (vn::isSafeBase64Text ("AAAA-1.AAAA", 4));
}

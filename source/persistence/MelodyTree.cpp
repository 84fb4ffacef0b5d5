#include "MelodyTree.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace vn
{

namespace
{

struct HeaderField
{
    const char* name;
    int32_t Melody::*member;
};

// In the order the properties are written, after "version" and "seed".
constexpr std::array<HeaderField, 14> headerFields {{
    { "key", &Melody::key },
    { "octave", &Melody::octave },
    { "scale", &Melody::scale },
    { "harmony", &Melody::harmony },
    { "progression", &Melody::progression },
    { "length", &Melody::length },
    { "style", &Melody::style },
    { "range", &Melody::range },
    { "density", &Melody::density },
    { "accents", &Melody::accents },
    { "slides", &Melody::slides },
    { "gate", &Melody::gate },
    { "swing", &Melody::swing },
    { "tempo", &Melody::tempo },
}};

struct StepFlag
{
    const char* name;
    bool Step::*member;
};

constexpr std::array<StepFlag, 4> stepFlags {{
    { "rest", &Step::rest },
    { "accent", &Step::accent },
    { "slide", &Step::slide },
    { "locked", &Step::locked },
}};

constexpr int treeProperties = 2 + (int) headerFields.size();
constexpr int stepProperties = 1 + (int) stepFlags.size();

// A persisted phrase needs 67 opening brackets, a full bank 565 and a state holding it 574; this
// leaves room for comments while keeping the parser's recursion shallow on any thread's stack.
constexpr int maxMarkup = 1024;

// The format version alone is read leniently, the way the framework converts a text to an
// integer, so that "1.5" reads as 1.
bool isVersionOne (const juce::var& version)
{
    return version.toString().getIntValue() == 1;
}

std::optional<bool> readFlag (const juce::var& value)
{
    const auto text = value.toString();
    if (text == "0" || text == "1")
        return text == "1";
    return {};
}

bool readStep (const juce::ValueTree& tree, Step& out)
{
    if (! tree.hasType ("STEP") || tree.getNumChildren() != 0 || tree.getNumProperties() != stepProperties)
        return false;

    const auto degree = canonicalInteger (tree["degree"].toString(), INT32_MIN, INT32_MAX);
    if (! degree)
        return false;
    out.degree = (int32_t) *degree;

    for (const auto& flag : stepFlags)
    {
        const auto value = readFlag (tree[flag.name]);
        if (! value)
            return false;
        out.*flag.member = *value;
    }
    return true;
}

bool readHeader (const juce::ValueTree& tree, Melody& out)
{
    for (const auto& field : headerFields)
    {
        const auto value = canonicalInteger (tree[field.name].toString(), INT32_MIN, INT32_MAX);
        if (! value)
            return false;
        out.*field.member = (int32_t) *value;
    }

    const auto seed = canonicalInteger (tree["seed"].toString(), 1, vn::largestSeed);
    if (! seed)
        return false;
    out.seed = (uint32_t) *seed;
    return true;
}

bool isWithinMarkupLimit (const juce::String& text)
{
    int brackets = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++brackets > maxMarkup)
            return false;
    return true;
}

// The number of bytes before the first zero byte when all of them are well-formed UTF-8, each
// character in its shortest form.
std::optional<int> wellFormedUtf8Length (const char* text, int size)
{
    if (! juce::CharPointer_UTF8::isValidString (text, size))
        return {};

    juce::CharPointer_UTF8 p (text);
    while (p.getAddress() < text + size && ! p.isEmpty())
    {
        const auto* start = p.getAddress();
        const auto c = p.getAndAdvance();
        if ((size_t) (p.getAddress() - start) != juce::CharPointer_UTF8::getBytesRequiredFor (c))
            return {};
    }
    return (int) (p.getAddress() - text);
}

// The parser reads past the end of a text that stops inside a numeric character reference;
// every well-formed document ends with the closing bracket of its last tag.
bool endsWithMarkup (const juce::String& text)
{
    return text.trimEnd().endsWithChar ('>');
}

// The parser loops for ever on a processing instruction followed by text inside an element;
// the persisted forms have none beyond the leading declaration.
bool hasOnlyTheDeclaration (const juce::String& text)
{
    const auto body = text.trimStart();
    const auto instruction = body.indexOf ("<?");
    return instruction < 0 || (instruction == 0 && body.indexOf (2, "<?") < 0);
}

// The characters of the framework's base64 alphabet, six bits each.
bool isBase64Character (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
}

} // namespace

juce::ValueTree melodyTree (const Melody& melody)
{
    juce::ValueTree tree ("MELODY");
    tree.setProperty ("version", 1, nullptr);
    tree.setProperty ("seed", (juce::int64) melody.seed, nullptr);
    for (const auto& field : headerFields)
        tree.setProperty (field.name, melody.*field.member, nullptr);

    for (const auto& step : melody.steps)
    {
        juce::ValueTree child ("STEP");
        child.setProperty ("degree", step.degree, nullptr);
        for (const auto& flag : stepFlags)
            child.setProperty (flag.name, step.*flag.member, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

bool readMelody (const juce::ValueTree& tree, Melody& out)
{
    if (! tree.hasType ("MELODY") || tree.getNumChildren() != maxSteps || tree.getNumProperties() != treeProperties)
        return false;

    if (! isVersionOne (tree.getProperty ("version", 0)))
        return false;

    Melody scratch;
    if (! readHeader (tree, scratch))
        return false;

    for (int k = 0; k < maxSteps; ++k)
        if (! readStep (tree.getChild (k), scratch.steps[(size_t) k]))
            return false;

    if (! scratch.valid())
        return false;

    out = scratch;
    return true;
}

std::optional<int64_t> canonicalInteger (const juce::String& text, int64_t low, int64_t high)
{
    auto p = text.getCharPointer();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    int64_t magnitude = 0;
    if (*p == '0')
    {
        if (negative || ! (++p).isEmpty())
            return {};
    }
    else
    {
        int digits = 0;
        for (; ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c < '0' || c > '9' || ++digits > 10)
                return {};
            magnitude = magnitude * 10 + (c - '0');
        }
        if (digits == 0)
            return {};
    }

    const auto value = negative ? -magnitude : magnitude;
    if (value < low || value > high)
        return {};
    return value;
}

juce::String persistedText (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    auto length = (int) std::min (size, (size_t) std::numeric_limits<int>::max());

    if (length >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                        || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return juce::String::createStringFromData (bytes, length);

    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        length -= 3;
    }

    const auto wellFormed = wellFormedUtf8Length (bytes, length);
    return wellFormed ? juce::String::fromUTF8 (bytes, *wellFormed) : juce::String();
}

bool isSafeBase64Text (const char* text, size_t size)
{
    const auto* nul = static_cast<const char*> (std::memchr (text, 0, size));
    const auto* const end = nul != nullptr ? nul : text + size;
    const auto* const dot = std::find (text, end, '.');
    if (dot == end)
        return true;

    if (! std::all_of (text, dot, [] (char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto declared = canonicalInteger (juce::String (text, (size_t) (dot - text)), 0, std::numeric_limits<int>::max());
    const auto characters = std::count_if (dot + 1, end, isBase64Character);
    return declared && (uint64_t) *declared * 8 <= (uint64_t) characters * 6;
}

std::unique_ptr<juce::XmlElement> parsePersistedXml (const juce::String& text)
{
    if (! endsWithMarkup (text) || text.contains ("<!DOCTYPE") || ! hasOnlyTheDeclaration (text)
        || ! isWithinMarkupLimit (text))
        return {};
    return juce::parseXML (text);
}

} // namespace vn

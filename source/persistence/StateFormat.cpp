#include "StateFormat.h"
#include "BankTree.h"
#include "MelodyTree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{


// The block is the framework's binary XML wrapping (AudioProcessor::copyXmlToBinary): this
// number, the length of the text and its terminating zero, then the XML text on one line.
constexpr juce::uint32 xmlBlockMagic = 0x21324356;

// The XML text inside a block, unwrapped the way the framework's getXmlFromBinary does it, so
// that the text can be checked before it is parsed.
juce::String stateText (const void* data, int size)
{
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    return vn::persistedText (juce::addBytesToPointer (data, 8), (size_t) std::min (size - 8, length));
}

std::optional<vn::EditorSize> readEditorSize (const juce::ValueTree& tree)
{
    using vn::EditorSize;
    const bool hasWidth = tree.hasProperty ("editorWidth");
    if (hasWidth != tree.hasProperty ("editorHeight"))
        return {};
    if (! hasWidth)
        return EditorSize {};

    const auto width = vn::canonicalInteger (tree["editorWidth"].toString(), EditorSize::minWidth, EditorSize::maxWidth);
    const auto height = vn::canonicalInteger (tree["editorHeight"].toString(), EditorSize::minHeight, EditorSize::maxHeight);
    if (! width || ! height)
        return {};
    return EditorSize { (int32_t) *width, (int32_t) *height };
}

// The number that a PARAM value text spells as a whole. Read without the C library's locale,
// so that a host running with a decimal comma reads a state like every other host.
std::optional<double> plainNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    if (utf8.empty() || utf8.find_first_not_of ("0123456789.eE+-") != std::string::npos)
        return {};

    const char* begin = utf8.data();
    const char* const end = begin + utf8.size();
    if (*begin == '+' && ++begin != end && *begin == '-')
        return {};

    double value = 0.0;
    const auto [stop, error] = std::from_chars (begin, end, value);
    if (error != std::errc() || stop != end || ! std::isfinite (value))
        return {};
    return value;
}

std::optional<double> readParameterValue (const juce::ValueTree& child, const vn::StoredParameter& parameter)
{
    if (! child.hasType ("PARAM") || child.getNumProperties() != 2 || child.getNumChildren() != 0)
        return {};

    const auto value = plainNumber (child["value"].toString());
    if (! value || *value < parameter.minimum || *value > parameter.maximum)
        return {};
    if (parameter.wholeNumbers && std::floor (*value) != *value)
        return {};
    return value;
}

struct FoundParameter
{
    int child;
    double value;
};

// The one child carrying the parameter's id, with a value the parameter can take.
std::optional<FoundParameter> findParameter (const juce::ValueTree& tree, const vn::StoredParameter& parameter)
{
    std::optional<FoundParameter> found;
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        if (child["id"].toString() != parameter.id)
            continue;

        if (found)
            return {};

        const auto value = readParameterValue (child, parameter);
        if (! value)
            return {};
        found = FoundParameter { i, *value };
    }
    return found;
}

juce::ValueTree defaultParameterChild (const vn::StoredParameter& parameter)
{
    return juce::ValueTree ("PARAM", { { "id", parameter.id }, { "value", parameter.defaultValue } });
}

// The release that wrote a state: the newest release whose parameters it carries. A state lacks
// exactly the parameters added after its release.
vn::StateRelease releaseOf (const juce::ValueTree& tree, const std::vector<vn::StoredParameter>& parameters)
{
    auto release = vn::StateRelease::first;
    for (const auto& parameter : parameters)
        if (tree.getChildWithProperty ("id", parameter.id).isValid())
            release = std::max (release, parameter.since);
    return release;
}

bool carries (vn::StateRelease release, const vn::StoredParameter& parameter)
{
    return parameter.since <= release;
}

int childrenOfState (vn::StateRelease release, const std::vector<vn::StoredParameter>& parameters)
{
    const auto carried = std::count_if (parameters.begin(), parameters.end(),
                                        [release] (const auto& p) { return carries (release, p); });
    return (int) carried + 1; // and the bank or the phrase
}

// The bank and its playing pattern of a state written since the bank, or the one phrase of an
// earlier state in A, playing A. Earlier releases never wrote a playing pattern.
bool readPatterns (const juce::ValueTree& tree, vn::StateRelease release, vn::StateContents& out)
{
    if (release != vn::StateRelease::bank)
    {
        vn::Melody phrase;
        if (tree.hasProperty ("playingPattern") || ! vn::readMelody (tree.getChildWithName ("MELODY"), phrase))
            return false;
        out.bank = vn::PatternBank::holding (phrase);
        return true;
    }

    const auto playing = vn::canonicalInteger (tree["playingPattern"].toString(), 0, vn::patternCount - 1);
    if (! playing || ! vn::readBank (tree.getChildWithName ("BANK"), out.bank))
        return false;
    out.playingPattern = (int32_t) *playing;
    return true;
}

} // namespace

namespace vn
{

std::optional<StateContents> readStateBlock (const void* data, int size, const std::vector<StoredParameter>& parameters)
{
    if (data == nullptr || size < 1 || size > vn::maxStateBytes)
        return {};

    const auto xml = vn::parsePersistedXml (stateText (data, size));
    if (xml == nullptr)
        return {};

    const auto tree = juce::ValueTree::fromXml (*xml);
    const auto release = releaseOf (tree, parameters);
    if (! tree.hasType ("TAVRO") || tree.getNumChildren() != childrenOfState (release, parameters))
        return {};

    StateContents restored;
    if (! readPatterns (tree, release, restored))
        return {};

    const auto editor = readEditorSize (tree);
    if (! editor)
        return {};
    restored.editor = *editor;

    restored.parameters = tree.createCopy();
    for (const auto& parameter : parameters)
    {
        if (! carries (release, parameter))
        {
            restored.parameters.appendChild (defaultParameterChild (parameter), nullptr);
            continue;
        }

        const auto found = findParameter (tree, parameter);
        if (! found)
            return {};

        // The framework would read the text again with a parser of its own, which disagrees
        // with the standard conversion on long or extreme numbers; it gets the checked number.
        restored.parameters.getChild (found->child).setProperty ("value", found->value, nullptr);
    }
    restored.parameters.removeChild (restored.parameters.getChildWithName ("MELODY"), nullptr);
    restored.parameters.removeChild (restored.parameters.getChildWithName ("BANK"), nullptr);
    restored.parameters.removeProperty ("playingPattern", nullptr);
    return restored;
}

juce::MemoryBlock writeStateBlock (const StateContents& contents)
{
    auto tree = contents.parameters.createCopy();
    tree.setProperty ("editorWidth", std::clamp (contents.editor.width, EditorSize::minWidth, EditorSize::maxWidth), nullptr);
    tree.setProperty ("editorHeight", std::clamp (contents.editor.height, EditorSize::minHeight, EditorSize::maxHeight), nullptr);
    tree.setProperty ("playingPattern", std::clamp (contents.playingPattern, 0, patternCount - 1), nullptr);
    tree.appendChild (vn::bankTree (contents.bank), nullptr);

    juce::MemoryBlock block;
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return block;

    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) xmlBlockMagic);
        out.writeInt (0);
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() - 9);
    std::memcpy (juce::addBytesToPointer (block.getData(), 4), &textLength, sizeof textLength);
    return block;
}

} // namespace vn

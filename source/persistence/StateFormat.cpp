#include "StateFormat.h"
#include "MelodyTree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{

constexpr int maxStateBytes = 262144;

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

// A state of the first release lacks every parameter added since, and restores with those at
// their defaults; they are the only children a state may lack.
bool isFirstReleaseState (const juce::ValueTree& tree, const std::vector<vn::StoredParameter>& parameters)
{
    return std::none_of (parameters.begin(), parameters.end(),
                         [&tree] (const auto& p) { return ! p.inFirstRelease && tree.getChildWithProperty ("id", p.id).isValid(); });
}

int childrenOfState (bool firstRelease, const std::vector<vn::StoredParameter>& parameters)
{
    const auto carried = std::count_if (parameters.begin(), parameters.end(),
                                        [firstRelease] (const auto& p) { return p.inFirstRelease || ! firstRelease; });
    return (int) carried + 1; // and the phrase
}

} // namespace

namespace vn
{

std::optional<StateContents> readStateBlock (const void* data, int size, const std::vector<StoredParameter>& parameters)
{
    if (data == nullptr || size < 1 || size > maxStateBytes)
        return {};

    const auto xml = vn::parsePersistedXml (stateText (data, size));
    if (xml == nullptr)
        return {};

    const auto tree = juce::ValueTree::fromXml (*xml);
    const bool firstRelease = isFirstReleaseState (tree, parameters);
    if (! tree.hasType ("TAVRO") || tree.getNumChildren() != childrenOfState (firstRelease, parameters))
        return {};

    StateContents restored;
    if (! vn::readMelody (tree.getChildWithName ("MELODY"), restored.phrase))
        return {};

    const auto editor = readEditorSize (tree);
    if (! editor)
        return {};
    restored.editor = *editor;

    restored.parameters = tree.createCopy();
    for (const auto& parameter : parameters)
    {
        if (firstRelease && ! parameter.inFirstRelease)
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
    return restored;
}

juce::MemoryBlock writeStateBlock (const StateContents& contents)
{
    auto tree = contents.parameters.createCopy();
    tree.setProperty ("editorWidth", std::clamp (contents.editor.width, EditorSize::minWidth, EditorSize::maxWidth), nullptr);
    tree.setProperty ("editorHeight", std::clamp (contents.editor.height, EditorSize::minHeight, EditorSize::maxHeight), nullptr);
    tree.appendChild (vn::melodyTree (contents.phrase), nullptr);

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

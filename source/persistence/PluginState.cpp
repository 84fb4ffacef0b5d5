// The processor's host state and phrase files. Restoring is all or nothing: every test runs on
// copies before anything live changes, and nothing is clamped or repaired.
#include "Plugin.h"
#include "FileReplace.h"
#include "MelodyTree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace
{

constexpr int maxStateBytes = 262144;
constexpr juce::int64 maxPhraseFileBytes = 65536;
constexpr int stateChildren = 6; // the five parameters and the phrase

// The parameter that states of the first release do not carry; they restore with it at its
// default. It is the only child a state may lack.
constexpr const char* parameterAfterFirstRelease = "midiInput";

struct EditorSize
{
    int32_t width = TavroProcessor::defaultEditorWidth;
    int32_t height = TavroProcessor::defaultEditorHeight;
};

struct RestoredState
{
    juce::ValueTree parameters;
    vn::Melody phrase;
    EditorSize editor;
};

// The XML text inside a block written by copyXmlToBinary, unwrapped the way getXmlFromBinary
// does it, so that the text can be checked before it is parsed.
juce::String stateText (const void* data, int size)
{
    constexpr juce::uint32 xmlBlockMagic = 0x21324356;
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    return vn::persistedText (juce::addBytesToPointer (data, 8), (size_t) std::min (size - 8, length));
}

std::optional<EditorSize> readEditorSize (const juce::ValueTree& tree)
{
    const bool hasWidth = tree.hasProperty ("editorWidth");
    if (hasWidth != tree.hasProperty ("editorHeight"))
        return {};
    if (! hasWidth)
        return EditorSize {};

    const auto width = vn::canonicalInteger (tree["editorWidth"].toString(), TavroProcessor::minEditorWidth,
                                             TavroProcessor::maxEditorWidth);
    const auto height = vn::canonicalInteger (tree["editorHeight"].toString(), TavroProcessor::minEditorHeight,
                                              TavroProcessor::maxEditorHeight);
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

std::optional<double> readParameterValue (const juce::ValueTree& child, const juce::RangedAudioParameter& parameter)
{
    if (! child.hasType ("PARAM") || child.getNumProperties() != 2 || child.getNumChildren() != 0)
        return {};

    const auto value = plainNumber (child["value"].toString());
    const auto& range = parameter.getNormalisableRange();
    if (! value || *value < range.start || *value > range.end)
        return {};
    if (parameter.isDiscrete() && std::floor (*value) != *value)
        return {};
    return value;
}

struct FoundParameter
{
    int child;
    double value;
};

// The one child carrying the parameter's id, with a value the parameter can take.
std::optional<FoundParameter> findParameter (const juce::ValueTree& tree, const juce::RangedAudioParameter& parameter)
{
    std::optional<FoundParameter> found;
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        if (child["id"].toString() != parameter.paramID)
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

juce::ValueTree defaultParameterChild (const juce::RangedAudioParameter& parameter)
{
    return juce::ValueTree ("PARAM", { { "id", parameter.paramID },
                                       { "value", (double) parameter.convertFrom0to1 (parameter.getDefaultValue()) } });
}

std::optional<RestoredState> readState (const void* data, int size, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    if (data == nullptr || size < 1 || size > maxStateBytes)
        return {};

    const auto xml = vn::parsePersistedXml (stateText (data, size));
    if (xml == nullptr)
        return {};

    const auto tree = juce::ValueTree::fromXml (*xml);
    const bool firstRelease = ! tree.getChildWithProperty ("id", parameterAfterFirstRelease).isValid();
    if (! tree.hasType ("TAVRO") || tree.getNumChildren() != stateChildren - (firstRelease ? 1 : 0))
        return {};

    RestoredState restored;
    if (! vn::readMelody (tree.getChildWithName ("MELODY"), restored.phrase))
        return {};

    const auto editor = readEditorSize (tree);
    if (! editor)
        return {};
    restored.editor = *editor;

    restored.parameters = tree.createCopy();
    for (auto* parameter : parameters)
    {
        const auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameter);
        if (firstRelease && ranged.paramID == parameterAfterFirstRelease)
        {
            restored.parameters.appendChild (defaultParameterChild (ranged), nullptr);
            continue;
        }

        const auto found = findParameter (tree, ranged);
        if (! found)
            return {};

        // The framework would read the text again with a parser of its own, which disagrees
        // with the standard conversion on long or extreme numbers; it gets the checked number.
        restored.parameters.getChild (found->child).setProperty ("value", found->value, nullptr);
    }
    restored.parameters.removeChild (restored.parameters.getChildWithName ("MELODY"), nullptr);
    return restored;
}

// The file's text; empty when it is larger than a phrase file may be or not well-formed text.
// The size is taken twice: once before opening, and again by reading no more than one byte past
// the limit, because a file may grow in between and devices report no size at all.
juce::String phraseFileText (const juce::File& file)
{
    if (file.getSize() > maxPhraseFileBytes)
        return {};

    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk() || in.readIntoMemoryBlock (bytes, maxPhraseFileBytes + 1) > (size_t) maxPhraseFileBytes)
        return {};

    return vn::persistedText (bytes.getData(), bytes.getSize());
}

} // namespace

// The size is kept within the range the reader accepts, so that no stored size can make a
// whole state unreadable.
void TavroProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = state.copyState();
    tree.setProperty ("editorWidth", std::clamp (editorWidth.load(), minEditorWidth, maxEditorWidth), nullptr);
    tree.setProperty ("editorHeight", std::clamp (editorHeight.load(), minEditorHeight, maxEditorHeight), nullptr);
    tree.appendChild (vn::melodyTree (melody()), nullptr);

    if (const auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void TavroProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = readState (data, sizeInBytes, getParameters());
    if (! restored)
        return;

    state.replaceState (restored->parameters);
    replacePhrase (restored->phrase);
    editorWidth.store (restored->editor.width);
    editorHeight.store (restored->editor.height);
    transportRequest.store (TransportRequest::followHost);
    playing.store (false);
    localOverride.store (false);
}

bool TavroProcessor::savePhrase (const juce::File& file) const
{
    const auto xml = vn::melodyTree (melody()).createXml();
    return xml != nullptr
        && vn::writeThroughTemporary (file, [&xml] (juce::OutputStream& out)
                                      {
                                          xml->writeTo (out);
                                          return true;
                                      });
}

bool TavroProcessor::loadPhrase (const juce::File& file)
{
    const auto xml = vn::parsePersistedXml (phraseFileText (file));
    vn::Melody loaded;
    return xml != nullptr && vn::readMelody (juce::ValueTree::fromXml (*xml), loaded) && replacePhrase (loaded);
}

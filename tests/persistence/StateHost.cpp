// A small host that loads the built plug-in through the framework's own hosting classes and
// checks that its state survives the host's save and restore:
//   1. instance A is given a state of its own (other parameters, editor size and phrase), put
//      into the host's state format the way the format's wrapper stores it;
//   2. A's state, as the host saves it, must carry exactly those values;
//   3. a new instance B restores A's saved state and must then save the same state and phrase.
//
// Usage: tavro_state_host VST3 <bundle.vst3>
//        tavro_state_host LV2 <bundle.lv2> <plug-in URI>
// Exit status 0 when every check passes; each failure is printed.
#include "StateBlock.h"

#include <functional>
#include <iostream>

namespace
{

int failures = 0;

void check (bool condition, const juce::String& what)
{
    if (! condition)
    {
        std::cerr << "FAILED: " << what << std::endl;
        ++failures;
    }
}

// Where a format's wrapper keeps the plug-in's own state block inside the host's state.
struct FormatState
{
    std::function<juce::MemoryBlock (const juce::MemoryBlock& hostState)> pluginBlock;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginBlock)> withPluginBlock;
};

juce::MemoryBlock fromBase64 (const juce::String& text)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (text);
    return block;
}

// VST3: an XML element with the component's state as base64 text, then the wrapper's own data.
FormatState vst3State()
{
    return {
        [] (const juce::MemoryBlock& hostState)
        {
            const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
            return component != nullptr ? fromBase64 (component->getAllSubText()) : juce::MemoryBlock();
        },
        [] (const juce::MemoryBlock& hostState, const juce::MemoryBlock& block)
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            juce::MemoryBlock result;
            if (auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr)
            {
                component->deleteAllTextElements();
                component->addTextElement (block.toBase64Encoding());
                juce::AudioProcessor::copyXmlToBinary (*xml, result);
            }
            return result;
        },
    };
}

// LV2: Turtle text whose state-string property holds the block as base64 in one literal.
FormatState lv2State (const juce::String& uri)
{
    const auto property = "<" + uri + ":StateString>";
    const auto literal = [property] (const juce::String& turtle)
    {
        const auto start = turtle.indexOf (property);
        const auto open = start < 0 ? -1 : turtle.indexOfChar (start, '"');
        const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
        return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
    };
    return {
        [literal] (const juce::MemoryBlock& hostState)
        {
            const auto turtle = hostState.toString();
            const auto range = literal (turtle);
            return range.isEmpty() ? juce::MemoryBlock() : fromBase64 (turtle.substring (range.getStart(), range.getEnd()));
        },
        [literal] (const juce::MemoryBlock& hostState, const juce::MemoryBlock& block)
        {
            const auto turtle = hostState.toString();
            const auto range = literal (turtle);
            if (range.isEmpty())
                return juce::MemoryBlock();
            const auto changed = turtle.replaceSection (range.getStart(), range.getLength(), block.toBase64Encoding());
            return juce::MemoryBlock (changed.toRawUTF8(), changed.getNumBytesAsUTF8());
        },
    };
}

juce::String textOf (const juce::ValueTree& tree)
{
    const auto xml = tree.createXml();
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String();
}

void processOneBlock (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (std::max (2, instance.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    instance.processBlock (audio, midi);
    instance.releaseResources();
}

// The normalised value of the host parameter with that name, or -1 when there is none.
float parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter->getValue();
    return -1.0f;
}

juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

void setParameterValue (juce::ValueTree& state, const char* id, const char* value)
{
    state.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
}

// The phrase of a state's pattern A, the one pattern of a new instance.
juce::ValueTree phraseOf (const juce::ValueTree& state)
{
    return state.getChildWithName ("BANK").getChildWithProperty ("name", "A").getChildWithName ("MELODY");
}

// A's own state: every parameter off its default, another editor size, another phrase.
juce::ValueTree changedState (juce::ValueTree state)
{
    setParameterValue (state, "follow", "0.0");
    setParameterValue (state, "monitor", "0.0");
    setParameterValue (state, "level", "0.375");
    setParameterValue (state, "tone", "2.0");
    setParameterValue (state, "midiInput", "3.0");
    setParameterValue (state, "pattern", "2.0");
    setParameterValue (state, "chain", "1.0");
    state.setProperty ("editorWidth", 1500, nullptr);
    state.setProperty ("editorHeight", 1200, nullptr);

    auto melody = phraseOf (state);
    melody.setProperty ("seed", "987654", nullptr);
    melody.setProperty ("tempo", "133", nullptr);
    melody.getChild (0).setProperty ("accent", melody.getChild (0)["accent"].toString() == "1" ? "0" : "1", nullptr);
    melody.getChild (63).setProperty ("locked", "1", nullptr);
    return state;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormatManager& formats,
                                                           const juce::PluginDescription& description)
{
    juce::String error;
    auto instance = formats.createPluginInstance (description, 48000.0, 512, error);
    check (instance != nullptr, "creating an instance: " + error);
    return instance;
}

std::unique_ptr<juce::PluginDescription> findPlugin (juce::AudioPluginFormat& format, const juce::String& kind,
                                                     const juce::File& bundle, const juce::String& uri)
{
    if (kind == "LV2")
        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, kind == "LV2" ? uri : bundle.getFullPathName());
    check (found.size() == 1, "finding exactly one plug-in in " + bundle.getFullPathName());
    return found.isEmpty() ? nullptr : std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

juce::AudioPluginFormat* formatNamed (juce::AudioPluginFormatManager& formats, const juce::String& name)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;
    return nullptr;
}

int run (const juce::String& kind, const juce::File& bundle, const juce::String& uri)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto* format = formatNamed (formats, kind);
    check (format != nullptr, "the host knows the format " + kind);
    if (format == nullptr)
        return 1;

    const auto description = findPlugin (*format, kind, bundle, uri);
    if (description == nullptr)
        return 1;

    const auto formatState = kind == "LV2" ? lv2State (uri) : vst3State();
    auto first = createInstance (formats, *description);
    auto second = createInstance (formats, *description);
    if (first == nullptr || second == nullptr)
        return 1;
    check (first->acceptsMidi(), "the host sees the plug-in's MIDI input");

    const auto initial = hostStateOf (*first);
    const auto initialTree = treeOfBlock (formatState.pluginBlock (initial));
    check (initialTree.hasType ("TAVRO"), "the host's state carries the plug-in's TAVRO state:\n" + initial.toString());
    if (! initialTree.hasType ("TAVRO"))
        return 1;

    const auto wanted = changedState (initialTree.createCopy());
    const auto given = formatState.withPluginBlock (initial, blockOfTree (wanted));
    check (given.getSize() > 0, "putting a state into the host's format");
    first->setStateInformation (given.getData(), (int) given.getSize());

    const auto saved = hostStateOf (*first);
    const auto savedTree = treeOfBlock (formatState.pluginBlock (saved));
    check (textOf (savedTree) == textOf (wanted), "A saves the state it was given:\n" + textOf (savedTree));

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restoredTree = treeOfBlock (formatState.pluginBlock (hostStateOf (*second)));
    check (textOf (restoredTree) == textOf (savedTree), "B saves the state A saved:\n" + textOf (restoredTree));

    const auto phrase = textOf (phraseOf (restoredTree));
    check (phrase == textOf (phraseOf (wanted)), "B holds A's phrase");
    check (phrase != textOf (phraseOf (initialTree)), "A's phrase differs from a new instance's");

    // Some formats report restored parameter values to the host only from the audio callback.
    processOneBlock (*second);
    check (parameterNamed (*second, "Preview level") == 0.75f, "B's host parameter \"Preview level\" is restored");
    check (parameterNamed (*second, "Preview tone") == 1.0f, "B's host parameter \"Preview tone\" is restored");
    check (parameterNamed (*second, "Follow DAW") == 0.0f, "B's host parameter \"Follow DAW\" is restored");
    check (parameterNamed (*second, "MIDI input") == 1.0f, "B's host parameter \"MIDI input\" is restored");
    return failures == 0 ? 0 : 1;
}

} // namespace

int main (int argc, char* argv[])
{
    if (argc < 3 || (juce::String (argv[1]) == "LV2" && argc < 4))
    {
        std::cerr << "usage: tavro_state_host VST3 <bundle.vst3> | LV2 <bundle.lv2> <uri>" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    return run (argv[1], juce::File (juce::String (argv[2])), argc > 3 ? juce::String (argv[3]) : juce::String());
}

// The LV2 plug-in's entry points: the framework's LV2 wrapper (compiled with its entry points
// renamed, see cmake/Lv2.cmake), with what the wrapper gets wrong for us mended around it.
//
// - Position: the wrapper fills the processor's play head from the host's time:Position but
//   drops time:barBeat, and most LV2 hosts send no time:beat. Before each run this reads the
//   beat inside the bar of the block's last time:Position and hands it to the processor, which
//   then knows the musical position across tempo changes.
// - Bundle description: the wrapper writes the scale points of stepped parameters as
//   normalised values (0 to 1), but takes the values a host sends in the parameter's own range
//   (0 to 2 for three choices). After the wrapper has written the bundle at build time, the
//   scale points are rewritten in the parameter's own range.
// - MIDI input: the wrapper stores every MIDI message of the host's input in the framework's MIDI
//   buffer as it comes, even one too large for that buffer, which then hangs or corrupts it, and
//   key messages with bytes no key message can carry. A block whose input holds such a message
//   reaches the wrapper as a copy without it.
// - Restoring: the wrapper hands the state text of a host's saved state to the framework's
//   base64 decoder unchecked, and a crafted size there throws out of the host's restore call.
//   The text is checked first; one the decoder cannot take reaches the wrapper as an empty
//   text, which it and the processor refuse like any other unreadable state.
//
// The host sees an instance of this layer; the wrapper's state interface and editor, which take
// the wrapper's own instance, get it unwrapped. Threads as LV2 defines them: instantiate,
// cleanup and the bundle writer on the host's instantiation thread, run on its audio thread
// (which allocates nothing and takes no lock here).
#include "HostMidi.h"
#include "MelodyTree.h"
#include "Plugin.h"

#include <juce_audio_processors/format_types/juce_LV2Common.h>

#include <cstring>
#include <utility>
#include <vector>

extern "C" const LV2_Descriptor* frameworkLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* frameworkLv2UiDescriptor (uint32_t index);

namespace
{

// The extension through which the framework's build helper has the bundle description written.
constexpr auto bundleWriterUri = "https://lv2-extensions.juce.com/turtle_recall";

struct BundleWriter
{
    int (*write) (const char* libraryPath);
};

const LV2_Descriptor& framework()
{
    return *frameworkLv2Descriptor (0);
}

const LV2_State_Interface& frameworkState()
{
    return *static_cast<const LV2_State_Interface*> (framework().extension_data (LV2_STATE__interface));
}

const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return *feature;
    return nullptr;
}

// The host's retrieve function, with the plug-in's state text checked on the way.
struct CheckedRetrieve
{
    LV2_State_Retrieve_Function retrieve;
    LV2_State_Handle handle;
    LV2_URID stateText;

    static const void* retrieveChecked (LV2_State_Handle self, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        const auto& checked = *static_cast<const CheckedRetrieve*> (self);
        const auto* data = checked.retrieve (checked.handle, key, size, type, flags);
        if (key != checked.stateText || data == nullptr || vn::isSafeBase64Text (static_cast<const char*> (data), *size))
            return data;

        *size = 1;
        return "";
    }
};

class Instance
{
public:
    Instance (LV2_Handle frameworkInstanceIn, TavroProcessor& processorIn, const LV2_URID_Map& map)
        : frameworkInstance (frameworkInstanceIn),
          processor (processorIn),
          // The wrapper numbers its ports: audio inputs, audio outputs, then the atom input.
          controlPort ((uint32_t) (processorIn.getTotalNumInputChannels() + processorIn.getTotalNumOutputChannels())),
          parser (map),
          acceptedInput (acceptedInputCapacity / sizeof (uint64_t))
    {
    }

    void connect (uint32_t port, void* data)
    {
        if (port == controlPort)
            control = static_cast<const LV2_Atom_Sequence*> (data);
        else
            framework().connect_port (frameworkInstance, port, data);
    }

    void run (uint32_t numSamples)
    {
        processor.receiveLv2BarBeat (lastReportedBarBeat());
        framework().connect_port (frameworkInstance, controlPort, const_cast<LV2_Atom_Sequence*> (inputForWrapper()));
        framework().run (frameworkInstance, numSamples);
    }

    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle, uint32_t flags,
                              const LV2_Feature* const* features) const
    {
        CheckedRetrieve checked { retrieve, stateHandle, stateText };
        return frameworkState().restore (frameworkInstance, CheckedRetrieve::retrieveChecked, &checked, flags, features);
    }

    const LV2_Handle frameworkInstance;

private:
    // The beat inside the bar of the last time:Position in this run's input, the report the
    // wrapper's play head keeps; none without a report or when it has no beat inside the bar.
    juce::Optional<double> lastReportedBarBeat() const noexcept
    {
        juce::Optional<double> barBeat;
        if (control == nullptr || control->atom.type != atomSequence)
            return barBeat;

        for (const auto* event : juce::lv2_shared::SequenceIterator { juce::lv2_shared::SequenceWithSize { control } })
        {
            if (event->body.type != atomObject && event->body.type != atomBlank)
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != timePosition)
                continue;

            const LV2_Atom* barBeatAtom = nullptr;
            lv2_atom_object_get (object, timeBarBeat, &barBeatAtom, 0);
            barBeat = parser.parseNumericAtom<double> (barBeatAtom);
        }
        return barBeat;
    }

    bool isUnacceptableMidi (const LV2_Atom_Event& event) const noexcept
    {
        return event.body.type == midiEvent
            && ! tavro::isAcceptableHostMidi (reinterpret_cast<const uint8_t*> (&event + 1), event.body.size);
    }

    bool holdsUnacceptableMidi (const juce::lv2_shared::SequenceIterator& events) const noexcept
    {
        for (const auto* event : events)
            if (isUnacceptableMidi (*event))
                return true;
        return false;
    }

    // The host's input as it is when the wrapper can take all of its MIDI, otherwise a copy in
    // acceptedInput without the messages it cannot (and without any event that would not fit).
    const LV2_Atom_Sequence* inputForWrapper() noexcept
    {
        if (control == nullptr || control->atom.type != atomSequence)
            return control;

        const juce::lv2_shared::SequenceIterator events { juce::lv2_shared::SequenceWithSize { control } };
        if (! holdsUnacceptableMidi (events))
            return control;

        auto* const copy = reinterpret_cast<LV2_Atom_Sequence*> (acceptedInput.data());
        copy->atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), atomSequence };
        copy->body = control->body;
        for (const auto* event : events)
        {
            const auto eventSize = (size_t) lv2_atom_pad_size ((uint32_t) sizeof (LV2_Atom_Event) + event->body.size);
            const auto used = sizeof (LV2_Atom) + copy->atom.size;
            if (isUnacceptableMidi (*event) || eventSize > acceptedInputCapacity - used)
                continue;
            std::memcpy (reinterpret_cast<char*> (copy) + used, event, sizeof (LV2_Atom_Event) + event->body.size);
            copy->atom.size += (uint32_t) eventSize;
        }
        return copy;
    }

    TavroProcessor& processor;
    const uint32_t controlPort;
    const juce::lv2_shared::NumericAtomParser parser;
    const LV2_URID atomSequence = parser.map (LV2_ATOM__Sequence);
    const LV2_URID atomObject = parser.map (LV2_ATOM__Object);
    const LV2_URID atomBlank = parser.map (LV2_ATOM__Blank);
    const LV2_URID timePosition = parser.map (LV2_TIME__Position);
    const LV2_URID timeBarBeat = parser.map (LV2_TIME__barBeat);
    const LV2_URID midiEvent = parser.map (LV2_MIDI__MidiEvent);
    // The key under which the wrapper keeps the plug-in's state as base64 text.
    const LV2_URID stateText = parser.map (JucePlugin_LV2URI ":StateString");
    const LV2_Atom_Sequence* control = nullptr;  // host's atom input; set while not running

    // A block's input without what the wrapper cannot take; room for the largest message the
    // framework's MIDI buffer holds and more besides. Written and read by run only.
    static constexpr size_t acceptedInputCapacity = 128 * 1024;
    std::vector<uint64_t> acceptedInput; // 64-bit words: atoms are aligned to 8 bytes
};

Instance& instanceOf (LV2_Handle handle)
{
    return *static_cast<Instance*> (handle);
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    TavroProcessor::newestLv2Instance = nullptr;
    auto* frameworkInstance = framework().instantiate (&framework(), sampleRate, bundlePath, features);
    auto* processor = std::exchange (TavroProcessor::newestLv2Instance, nullptr);
    const auto* map = findFeature (features, LV2_URID__map);

    if (frameworkInstance == nullptr || processor == nullptr || map == nullptr)
    {
        if (frameworkInstance != nullptr)
            framework().cleanup (frameworkInstance);
        return nullptr;
    }

    return new Instance (frameworkInstance, *processor, *static_cast<const LV2_URID_Map*> (map->data));
}

void cleanup (LV2_Handle handle)
{
    framework().cleanup (instanceOf (handle).frameworkInstance);
    delete &instanceOf (handle);
}

juce::String turtleNumber (float value)
{
    juce::MemoryOutputStream text;
    text << value;
    return text.toString();
}

// The wrapper writes each parameter as "plug:<id>" followed by its properties, with one
// "rdf:value" line per scale point in the order of the parameter's steps. A host's value is
// taken in the parameter's own range (the wrapper converts it to 0..1 on arrival).
bool rewriteScalePoints (const juce::File& dsp, const juce::AudioProcessor& processor)
{
    std::map<juce::String, const juce::RangedAudioParameter*> parameterOf;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            parameterOf[ranged->getParameterID()] = ranged;

    juce::StringArray lines;
    lines.addLines (dsp.loadFileAsString());

    const juce::RangedAudioParameter* parameter = nullptr;
    int step = 0;
    for (auto& line : lines)
    {
        if (line.startsWith ("plug:"))
        {
            const auto found = parameterOf.find (line.fromFirstOccurrenceOf ("plug:", false, false).trim());
            parameter = found != parameterOf.end() ? found->second : nullptr;
            step = 0;
        }
        else if (line.trimStart().startsWith ("rdf:value "))
        {
            const auto maxStep = parameter != nullptr ? parameter->getNumSteps() - 1 : 0;
            if (step > maxStep || maxStep < 1)
                return false;
            const auto value = parameter->convertFrom0to1 ((float) step++ / (float) maxStep);
            line = line.upToFirstOccurrenceOf ("rdf:value ", true, false) + turtleNumber (value) + " ;";
        }
    }
    return dsp.replaceWithText (lines.joinIntoString ("\n") + "\n");
}

int writeBundle (const char* libraryPath)
{
    const auto* frameworkWriter = static_cast<const BundleWriter*> (framework().extension_data (bundleWriterUri));
    if (const auto result = frameworkWriter->write (libraryPath); result != 0)
        return result;

    const juce::ScopedJuceInitialiser_GUI initialiser;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    const auto library = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (libraryPath));
    return rewriteScalePoints (library.getSiblingFile ("dsp.ttl"), *processor) ? 0 : 1;
}

const void* extensionData (const char* uri)
{
    static const BundleWriter bundleWriter { writeBundle };
    static const LV2_State_Interface state {
        [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, uint32_t flags, const LV2_Feature* const* features)
        { return frameworkState().save (instanceOf (handle).frameworkInstance, store, stateHandle, flags, features); },
        [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle, uint32_t flags, const LV2_Feature* const* features)
        { return instanceOf (handle).restore (retrieve, stateHandle, flags, features); }
    };

    if (std::strcmp (uri, bundleWriterUri) == 0)
        return &bundleWriter;
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    return framework().extension_data (uri);
}

// The wrapper's editor reaches the processor through the instance the host hands it.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor* descriptor, const char* pluginUri, const char* bundlePath,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> copies;
    for (auto feature = features; *feature != nullptr; ++feature)
    {
        copies.push_back (**feature);
        if (std::strcmp (copies.back().URI, LV2_INSTANCE_ACCESS_URI) == 0)
            copies.back().data = instanceOf (copies.back().data).frameworkInstance;
    }

    std::vector<const LV2_Feature*> list;
    for (const auto& copy : copies)
        list.push_back (&copy);
    list.push_back (nullptr);

    const auto& frameworkUi = *frameworkLv2UiDescriptor (0);
    return frameworkUi.instantiate (descriptor, pluginUri, bundlePath, write, controller, widget, list.data());
}

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor {
        JucePlugin_LV2URI,
        instantiate,
        [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connect (port, data); },
        [] (LV2_Handle handle) { framework().activate (instanceOf (handle).frameworkInstance); },
        [] (LV2_Handle handle, uint32_t numSamples) { instanceOf (handle).run (numSamples); },
        [] (LV2_Handle handle) { framework().deactivate (instanceOf (handle).frameworkInstance); },
        cleanup,
        extensionData
    };
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    static const LV2UI_Descriptor descriptor = []
    {
        auto ui = *frameworkLv2UiDescriptor (0);
        ui.instantiate = instantiateUi;
        return ui;
    }();
    return index == 0 ? &descriptor : nullptr;
}

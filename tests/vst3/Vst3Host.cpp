// The interface identifiers are defined here, in this one translation unit.
#define INIT_CLASS_IID
#include "Vst3Host.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vst3host
{

using namespace Steinberg;

namespace
{

// The host's own objects live as long as the block they serve; the plug-in only borrows them.
template <typename Interface>
class HostObject : public Interface
{
public:
    // Answers only for FUnknown and the one Interface it implements; any other iid clears the out
    // pointer and reports kNoInterface.
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            *object = static_cast<Interface*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // Reference counting is a constant 1 that never deletes, because these objects are locals of
    // process() and are destroyed when the block ends.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Serves both directions: process() fills the input list with eventsOf() before the call, and the
// plug-in appends to the output list during it.
class EventList final : public HostObject<Vst::IEventList>
{
public:
    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& event) override
    {
        if (index < 0 || index >= (int32) events.size())
            return kInvalidArgument;
        event = events[(size_t) index];
        return kResultOk;
    }

    // Copies the event by value; a data event's bytes pointer is copied as it is, so it still
    // points into the caller's buffer.
    tresult PLUGIN_API addEvent (Vst::Event& event) override
    {
        events.push_back (event);
        return kResultOk;
    }

    std::vector<Vst::Event> events;
};

// A queue of exactly one point at sample offset 0, holding the normalised value given by the
// host's Input.
class ValueQueue final : public HostObject<Vst::IParamValueQueue>
{
public:
    ValueQueue (Vst::ParamID idIn, double valueIn) : id (idIn), value (valueIn) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& valueOut) override
    {
        if (index != 0)
            return kInvalidArgument;
        sampleOffset = 0;
        valueOut = value;
        return kResultOk;
    }

    // Refuses new points, so the plug-in can only read this queue.
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    Vst::ParamID id;
    double value;
};

class ParameterChanges final : public HostObject<Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // An index out of range gives nullptr rather than an error code, as the interface returns
        // a pointer.
        return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    // getParameterData hands out addresses into this vector, so all emplace_back calls must finish
    // before the plug-in reads it; process() fills it first.
    std::vector<ValueQueue> queues;
};

// Queries an interface from an object. By the VST3 reference convention, a successful query hands
// back a reference the caller must release, which is why results go into Owned.
template <typename Interface>
Interface* queried (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

template <typename Interface>
struct Released
{
    // Ends ownership with release() rather than delete, since the plug-in's objects count their
    // own references.
    void operator() (Interface* object) const { object->release(); }
};

template <typename Interface>
using Owned = std::unique_ptr<Interface, Released<Interface>>;

} // namespace

Module::Module (const std::string& path)
{
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with dlerror's
    // text rather than later inside a call.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        failure = dlerror();
        return;
    }
    using Entry = bool (*) (void*);
    // ModuleEntry is optional: without it, entered stays false and loading goes on to the factory.
    if (auto entry = reinterpret_cast<Entry> (dlsym (library, "ModuleEntry")))
    {
        entered = entry (library);
        if (! entered)
        {
            failure = "ModuleEntry failed";
            return;
        }
    }
    using GetFactory = IPluginFactory* (*) ();
    if (auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory")))
        factory = getFactory();
    // failure stays empty only when the library opened, any entry succeeded and a factory came
    // back.
    if (factory == nullptr)
        failure = "no plug-in factory";
}

// Releases the factory before ModuleExit and closes the library last, because both calls run code
// that lives in the library.
Module::~Module()
{
    if (factory != nullptr)
        static_cast<IPluginFactory*> (factory)->release();
    if (entered)
        if (auto exit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
            exit();
    if (library != nullptr)
        dlclose (library);
}

struct Instance::Parts
{
    Owned<Vst::IComponent> component;
    Owned<Vst::IAudioProcessor> processor;
    Owned<Vst::IEditController> controller;
    Owned<Vst::IConnectionPoint> componentPoint, controllerPoint;
    bool active = false, processing = false;
    std::vector<float> left, right;
};

// Runs the start-up in a fixed order, and each step needs the one before it. It creates the
// component, initializes it, makes the controller from the component's class id, connects the two,
// gets the processor, sets up processing, activates the buses, then calls setActive and
// setProcessing. A failure at any step sets failure and returns early, leaving processing false,
// so process() then returns false.
Instance::Instance (const Module& module, double sampleRate, int32_t maxBlock) : parts (std::make_unique<Parts>()), rate (sampleRate)
{
    auto* factory = static_cast<IPluginFactory*> (module.factory);
    if (factory == nullptr)
    {
        failure = "no module";
        return;
    }

    // Takes the first class in the audio effect category whose component is created; the loop
    // stops once component is set.
    for (int32 i = 0; i < factory->countClasses() && ! parts->component; ++i)
    {
        PClassInfo info;
        if (factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;
        void* created = nullptr;
        if (factory->createInstance (info.cid, Vst::IComponent::iid, &created) == kResultOk)
            parts->component.reset (static_cast<Vst::IComponent*> (created));
    }
    if (! parts->component || parts->component->initialize (nullptr) != kResultOk)
    {
        failure = "no audio component";
        return;
    }

    TUID controllerId;
    void* createdController = nullptr;
    if (parts->component->getControllerClassId (controllerId) != kResultOk
        || factory->createInstance (controllerId, Vst::IEditController::iid, &createdController) != kResultOk)
    {
        failure = "no edit controller";
        return;
    }
    parts->controller.reset (static_cast<Vst::IEditController*> (createdController));
    // The controller's initialize result is not checked; a controller that fails to initialize is
    // still connected and used.
    parts->controller->initialize (nullptr);

    parts->componentPoint.reset (queried<Vst::IConnectionPoint> (parts->component.get()));
    parts->controllerPoint.reset (queried<Vst::IConnectionPoint> (parts->controller.get()));
    // Connects both directions only when both sides offer a connection point; otherwise they run
    // unconnected.
    if (parts->componentPoint && parts->controllerPoint)
    {
        parts->componentPoint->connect (parts->controllerPoint.get());
        parts->controllerPoint->connect (parts->componentPoint.get());
    }

    // The processor is a second interface of the component object, held as its own reference.
    parts->processor.reset (queried<Vst::IAudioProcessor> (parts->component.get()));
    if (! parts->processor)
    {
        failure = "no audio processor";
        return;
    }
    // Fields in order: realtime mode, 32-bit samples, largest block, sample rate.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
    if (parts->processor->setupProcessing (setup) != kResultOk)
    {
        failure = "setupProcessing refused";
        return;
    }
    // Activates every audio and event bus, inputs and outputs, whatever the plug-in declares.
    for (const auto type : { Vst::kAudio, Vst::kEvent })
        for (const auto direction : { Vst::kInput, Vst::kOutput })
            for (int32 bus = 0; bus < parts->component->getBusCount (type, direction); ++bus)
                parts->component->activateBus (type, direction, bus, true);

    parts->active = parts->component->setActive (true) == kResultOk;
    // Processing starts only after setActive succeeds.
    parts->processing = parts->active && parts->processor->setProcessing (true) == kResultOk;
    if (! parts->processing)
        failure = "could not start processing";
    // Sized to maxBlock, because the plug-in writes numSamples floats per channel; frames passed
    // to process() must not exceed maxBlock.
    parts->left.resize ((size_t) maxBlock);
    parts->right.resize ((size_t) maxBlock);
}

// Tears down in the reverse order of start-up. Processing and activity are stopped only if they
// were started, and both directions are disconnected before either side terminates.
Instance::~Instance()
{
    if (parts->processing)
        parts->processor->setProcessing (false);
    if (parts->active)
        parts->component->setActive (false);
    if (parts->componentPoint && parts->controllerPoint)
    {
        parts->componentPoint->disconnect (parts->controllerPoint.get());
        parts->controllerPoint->disconnect (parts->componentPoint.get());
    }
    parts->componentPoint.reset();
    parts->controllerPoint.reset();
    // The processor's reference is dropped before terminate, since it refers to the same object as
    // the component.
    parts->processor.reset();
    if (parts->controller)
        parts->controller->terminate();
    parts->controller.reset();
    if (parts->component)
        parts->component->terminate();
    parts->component.reset();
}

namespace
{

Vst::Event noteEvent (const Input::Note& note)
{
    // Channel 0 with no tuning. Note-on uses a fixed velocity of 100/127, and a note id of -1
    // means none.
    Vst::Event event {};
    event.sampleOffset = note.sample;
    event.type = note.on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
    if (note.on)
        event.noteOn = { 0, note.pitch, 0.0f, 100.0f / 127.0f, 0, -1 };
    else
        event.noteOff = { 0, note.pitch, 0.0f, -1, 0.0f };
    return event;
}

Vst::Event systemExclusiveEvent (const Input::SystemExclusive& message)
{
    Vst::Event event {};
    event.sampleOffset = message.sample;
    event.type = Vst::Event::kDataEvent;
    // Points at the message's own bytes without copying, so the Input must outlive the block.
    event.data = { (uint32) message.bytes.size(), Vst::DataEvent::kMidiSysEx, message.bytes.data() };
    return event;
}

// The events in time order, the two kinds at equal samples in the order the input asks for.
std::vector<Vst::Event> eventsOf (const Input& input)
{
    std::vector<Vst::Event> notes, messages;
    for (const auto& note : input.notes)
        notes.push_back (noteEvent (note));
    for (const auto& message : input.systemExclusive)
        messages.push_back (systemExclusiveEvent (message));

    // Puts the kind asked to come first at the front. For example, with systemExclusiveFirst
    // false, a note at 1 and a message at 1 become note then message. The stable sort below keeps
    // that order at equal samples, and moves a note at 1 ahead of a message at 2.
    auto events = input.systemExclusiveFirst ? messages : notes;
    for (const auto& event : input.systemExclusiveFirst ? notes : messages)
        events.push_back (event);
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sampleOffset < b.sampleOffset; });
    return events;
}

} // namespace

bool Instance::process (int32_t frames, const Input& input, std::vector<MidiEvent>& midi)
{
    if (! parts->processing)
        return false;

    EventList inputEvents, outputEvents;
    inputEvents.events = eventsOf (input);

    ParameterChanges changes;
    // Compares each requested title with every controller parameter; all matches are queued, and a
    // title with no match sends nothing.
    for (const auto& parameter : input.parameters)
        for (int32 i = 0; i < parts->controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (parts->controller->getParameterInfo (i, info) != kResultOk)
                continue;
            std::u16string title;
            for (const auto* c = info.title; *c != 0; ++c)
                title += (char16_t) *c;
            if (title == std::u16string (parameter.title.begin(), parameter.title.end()))
                changes.queues.emplace_back (info.id, parameter.normalised);
        }

    constexpr double tempo = 120.0;
    Vst::ProcessContext context {};
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid
                    | Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTimeSigValid;
    context.sampleRate = rate;
    context.projectTimeSamples = position;
    // Position in quarter notes at 120 BPM; for example, 48,000 samples at 48,000 Hz gives 48000 ×
    // 120 / (60 × 48000) = 2.
    context.projectTimeMusic = (double) position * tempo / (60.0 * rate);
    context.tempo = tempo;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    // A stereo output bus and no inputs, written into the two buffers sized at construction.
    float* channels[] = { parts->left.data(), parts->right.data() };
    Vst::AudioBusBuffers outputs {};
    outputs.numChannels = 2;
    outputs.channelBuffers32 = channels;

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = frames;
    data.numOutputs = 1;
    data.outputs = &outputs;
    data.inputParameterChanges = &changes;
    data.inputEvents = &inputEvents;
    data.outputEvents = &outputEvents;
    data.processContext = &context;
    const bool processed = parts->processor->process (data) == kResultOk;

    // Only note-on and note-off become MIDI; any other event the plug-in sends is dropped. Offsets
    // are made absolute by adding the block's start.
    for (const auto& event : outputEvents.events)
    {
        const auto sample = position + event.sampleOffset;
        if (event.type == Vst::Event::kNoteOnEvent)
            midi.push_back ({ sample, (uint8_t) (0x90 | event.noteOn.channel), (uint8_t) event.noteOn.pitch,
                              (uint8_t) std::lround (event.noteOn.velocity * 127.0f) });
        else if (event.type == Vst::Event::kNoteOffEvent)
            midi.push_back ({ sample, (uint8_t) (0x80 | event.noteOff.channel), (uint8_t) event.noteOff.pitch,
                              (uint8_t) std::lround (event.noteOff.velocity * 127.0f) });
    }
    // Advances the transport even when the processor refused the block.
    position += frames;
    return processed;
}

} // namespace vst3host

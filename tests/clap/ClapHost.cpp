/*
 * Module opens a plug-in library with dlopen, finds its clap_entry, initialises it and fetches the
 * plug-in factory, keeping the first failure as text. Instance creates and initialises one plug-in
 * from that factory, under a host description whose host_data points back at the instance.
 * activate sizes two float output buffers and starts processing; each process call wraps the
 * caller's input events and a transport event built from the host's sample position into one
 * clap_process, and collects MIDI output at absolute sample times. Parameters go through the
 * params extension's flush, and state through streams over byte vectors. An Instance must be
 * destroyed before its Module, since the plug-in's code lives in the library the Module closes.
 */
#include "ClapHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace claphost
{
namespace
{

// The host offers no extensions and ignores restart, process and callback requests; the test
// drives every block itself on one thread.
const void* noHostExtension (const clap_host*, const char*) { return nullptr; }
void ignoreRequest (const clap_host*) {}

clap_host hostDescription (void* data)
{
    clap_host host {};
    host.clap_version = CLAP_VERSION;
    host.host_data = data;
    host.name = "TAVRO test host";
    host.vendor = "Varnel";
    host.url = "";
    host.version = "1";
    host.get_extension = noHostExtension;
    host.request_restart = ignoreRequest;
    host.request_process = ignoreRequest;
    host.request_callback = ignoreRequest;
    return host;
}

// An input event list over a vector of headers it does not own.
struct InputEvents
{
    std::vector<const clap_event_header*> events;
    // The list's ctx is this object, so the list works only while this InputEvents stays where it
    // was built.
    clap_input_events list { this, size, get };

    static uint32_t size (const clap_input_events* list)
    {
        return (uint32_t) static_cast<const InputEvents*> (list->ctx)->events.size();
    }
    static const clap_event_header* get (const clap_input_events* list, uint32_t index)
    {
        // No bounds check: the plug-in must ask only for indices below size().
        return static_cast<const InputEvents*> (list->ctx)->events[index];
    }
};

// Collects MIDI output at absolute sample times and counts everything else.
struct OutputEvents
{
    std::vector<MidiEvent>& midi;
    int64_t blockStart;
    int& otherEvents;
    // As with InputEvents, ctx is this object, so the list is valid only while it stays in place.
    clap_output_events list { this, push };

    static bool push (const clap_output_events* list, const clap_event_header* event)
    {
        auto& self = *static_cast<OutputEvents*> (list->ctx);
        if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_MIDI)
        {
            const auto& message = *reinterpret_cast<const clap_event_midi*> (event);
            // Event times are relative to the block, so they are shifted by the block's start:
            // block start 48000 plus time 12 gives sample 48012.
            self.midi.push_back ({ self.blockStart + event->time, message.data[0], message.data[1], message.data[2] });
        }
        else
        {
            ++self.otherEvents;
        }
        // Every push is accepted, so the plug-in never sees its output refused.
        return true;
    }
};

clap_event_transport transportEvent (const Transport& transport)
{
    // Fixed 4/4 bars of four beats: position 72000 at 48000 Hz and 120 BPM gives 1.5 s, 3 beats,
    // bar start 0 and bar 0; position 96000 gives 2 s, 4 beats, bar start 4 and bar 1.
    const double seconds = (double) transport.position / transport.sampleRate;
    const double beats = seconds * transport.tempo / 60.0;
    const double barBeats = 4.0 * std::floor (beats / 4.0);

    clap_event_transport event {};
    event.header = { sizeof (clap_event_transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    event.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
                  | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | (transport.playing ? (uint32_t) CLAP_TRANSPORT_IS_PLAYING : 0u);
    // Beat and second positions are in CLAP's fixed-point units, rounded to the nearest step.
    event.song_pos_beats = std::llround (beats * (double) CLAP_BEATTIME_FACTOR);
    event.song_pos_seconds = std::llround (seconds * (double) CLAP_SECTIME_FACTOR);
    event.tempo = transport.tempo;
    event.bar_start = std::llround (barBeats * (double) CLAP_BEATTIME_FACTOR);
    event.bar_number = (int32_t) (barBeats / 4.0);
    event.tsig_num = 4;
    event.tsig_denom = 4;
    return event;
}

struct StateWriter
{
    std::vector<uint8_t> bytes;
    clap_ostream stream { this, write };

    static int64_t write (const clap_ostream* stream, const void* buffer, uint64_t size)
    {
        auto& bytes = static_cast<StateWriter*> (stream->ctx)->bytes;
        const auto* data = static_cast<const uint8_t*> (buffer);
        bytes.insert (bytes.end(), data, data + size);
        // The writer never writes short: every byte is appended and the full size reported.
        return (int64_t) size;
    }
};

// Hands the state out in small pieces, as hosts reading from disk may.
struct StateReader
{
    const std::vector<uint8_t>& bytes;
    size_t offset = 0;
    clap_istream stream { this, read };

    static int64_t read (const clap_istream* stream, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<StateReader*> (stream->ctx);
        // Hands out at most 1000 bytes per call and at most what is left, so a 2500-byte state
        // arrives as 1000, 1000, 500 and then 0 at the end.
        const auto count = std::min<uint64_t> ({ size, 1000, self.bytes.size() - self.offset });
        std::memcpy (buffer, self.bytes.data() + self.offset, count);
        self.offset += count;
        return (int64_t) count;
    }
};

} // namespace

Module::Module (const std::string& path)
{
    // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace; RTLD_NOW makes
    // unresolved symbols fail here rather than later.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        failure = std::string ("dlopen: ") + dlerror();
        return;
    }
    entry = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version))
    {
        failure = "no compatible clap_entry";
        return;
    }
    // Recorded so that deinit is called only when init succeeded.
    entryInitialised = entry->init (path.c_str());
    if (! entryInitialised)
    {
        failure = "clap_entry.init failed";
        return;
    }
    pluginFactory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (pluginFactory == nullptr)
        failure = "no plug-in factory";
}

Module::~Module()
{
    // deinit comes before dlclose, while the entry's code is still mapped.
    if (entryInitialised)
        entry->deinit();
    if (library != nullptr)
        dlclose (library);
}

// The host description is built before create_plugin, with this instance as host_data.
Instance::Instance (const Module& module, const char* pluginId) : host (hostDescription (this))
{
    if (module.factory() == nullptr)
        return;

    created = module.factory()->create_plugin (module.factory(), &host, pluginId);
    // A plug-in that fails init is destroyed at once and `created` stays null, so every other
    // method must not be called.
    if (created != nullptr && ! created->init (created))
    {
        created->destroy (created);
        created = nullptr;
    }
}

Instance::~Instance()
{
    if (created == nullptr)
        return;
    // Teardown runs in the reverse order of activate: stop processing, deactivate, then destroy.
    if (processing)
        created->stop_processing (created);
    if (active)
        created->deactivate (created);
    created->destroy (created);
}

bool Instance::activate (double sampleRate, uint32_t maxFrames)
{
    // The buffers are sized to maxFrames; process refuses any block longer than this.
    left.assign (maxFrames, 0.0f);
    right.assign (maxFrames, 0.0f);
    active = created->activate (created, sampleRate, 1, maxFrames);
    // start_processing is tried only when activation succeeded.
    processing = active && created->start_processing (created);
    return processing;
}

bool Instance::process (uint32_t frames, const Transport& transport, std::vector<MidiEvent>& midi,
                        const std::vector<MidiEvent>& keys)
{
    // Every event is pushed before any pointer is taken below, so no reallocation can move them,
    // and they outlive the process call made from this frame.
    std::vector<clap_event_midi> keyEvents;
    for (const auto& key : keys)
    {
        clap_event_midi event {};
        // The key's sample becomes the event time, counted from the block's start.
        event.header = { sizeof (clap_event_midi), (uint32_t) key.sample, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
        event.port_index = 0;
        event.data[0] = key.status;
        event.data[1] = key.data1;
        event.data[2] = key.data2;
        keyEvents.push_back (event);
    }
    std::vector<const clap_event_header*> input;
    for (const auto& event : keyEvents)
        input.push_back (&event.header);
    return process (frames, transport, midi, input);
}

bool Instance::process (uint32_t frames, const Transport& transport, std::vector<MidiEvent>& midi,
                        const std::vector<const clap_event_header*>& input)
{
    // Refuses before a successful activate and for blocks longer than the buffers.
    if (! processing || frames > left.size())
        return false;

    const auto position = transportEvent (transport);
    float* channels[] = { left.data(), right.data() };
    clap_audio_buffer output {};
    output.data32 = channels;
    output.channel_count = 2;

    InputEvents in { input };
    // The block starts at the transport's sample position, so MIDI output times are counted from
    // the timeline's start.
    OutputEvents out { midi, transport.position, otherEvents };

    clap_process process {};
    process.steady_time = transport.position;
    process.frames_count = frames;
    process.transport = &position;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = &in.list;
    process.out_events = &out.list;
    // Any status other than CLAP_PROCESS_ERROR counts as success.
    return created->process (created, &process) != CLAP_PROCESS_ERROR;
}

bool Instance::setParameter (clap_id id, double value)
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    if (params == nullptr)
        return false;

    clap_event_param_value event {};
    event.header = { sizeof (clap_event_param_value), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    // The -1 values are CLAP's wildcards, so the value applies to every note, port, channel and
    // key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;

    InputEvents in;
    in.events.push_back (&event.header);
    std::vector<MidiEvent> ignored;
    // MIDI output from the flush is discarded; other output events still add to otherEvents.
    OutputEvents out { ignored, 0, otherEvents };
    params->flush (created, &in.list, &out.list);
    // True means only that the plug-in has the params extension; flush reports no result.
    return true;
}

std::optional<double> Instance::parameter (clap_id id) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    double value = 0.0;
    // Empty when the plug-in has no params extension or refuses the id.
    if (params == nullptr || ! params->get_value (created, id, &value))
        return {};
    return value;
}

std::optional<clap_param_info> Instance::parameterNamed (const std::string& name) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    if (params == nullptr)
        return {};

    // A linear search that returns the first parameter whose display name matches exactly.
    for (uint32_t index = 0; index < params->count (created); ++index)
    {
        clap_param_info info {};
        if (params->get_info (created, index, &info) && name == info.name)
            return info;
    }
    return {};
}

std::optional<std::vector<uint8_t>> Instance::saveState() const
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    StateWriter writer;
    // Empty when the plug-in has no state extension or its save reports failure.
    if (state == nullptr || ! state->save (created, &writer.stream))
        return {};
    return writer.bytes;
}

bool Instance::loadState (const std::vector<uint8_t>& bytes)
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    StateReader reader { bytes };
    // The plug-in receives the state in reads of at most 1000 bytes each, so it must loop until
    // the stream ends.
    return state != nullptr && state->load (created, &reader.stream);
}

} // namespace claphost

/*
 * Hosts an LV2 plug-in through lilv for the tests. Host loads the bundle, finds the plug-in, hands
 * out URIDs from its own table and builds the feature list once. Each Instance instantiates and
 * activates the plug-in and connects every port to buffers it owns. Each run first forges the
 * block's atom input, then resets the atom output's capacity, runs the plug-in, and collects MIDI
 * stamped with samples counted from the first block. Instances keep a reference to their Host and
 * map URIs through it, so the Host must outlive them.
 */
#include "Lv2Host.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#pragma GCC diagnostic pop

#include <array>

namespace lv2host
{

namespace
{

// Room for a block's input with a message far larger than any the plug-in may store.
constexpr size_t atomInputBytes = 256 * 1024;
// The atom output's capacity, handed to the plug-in again before every run.
constexpr size_t atomOutputBytes = 64 * 1024;

} // namespace

// What the plug-in asks of a host: URIDs, and block sizes announced beforehand.
struct Host::Features
{
    // The option list ends with an all-zero entry, and its value points at maxBlockLength inside
    // this object, so Features lives on the heap and is never moved. boundedBlockLength promises
    // that no block will be longer than that limit.
    explicit Features (Host& host)
        : maxBlockLength ((int32_t) host.blockLimit),
          options { { { LV2_OPTIONS_INSTANCE, 0, host.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                        host.map (LV2_ATOM__Int), &maxBlockLength },
                      { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } } },
          mapEntry { LV2_URID__map, &host.mapFeature },
          optionsEntry { LV2_OPTIONS__options, options.data() },
          boundedEntry { LV2_BUF_SIZE__boundedBlockLength, nullptr },
          list { { &mapEntry, &optionsEntry, &boundedEntry, nullptr } }
    {
    }

    // Kept here because the maxBlockLength option hands out its address, not a copy.
    int32_t maxBlockLength;
    std::array<LV2_Options_Option, 2> options;
    const LV2_Feature mapEntry, optionsEntry, boundedEntry;
    // The null-terminated feature array given to lilv_plugin_instantiate.
    const std::array<const LV2_Feature*, 4> list;
};

Host::Host (const std::string& bundle, const std::string& uri, double sampleRate, uint32_t maxBlock)
    : world (lilv_world_new()), pluginUri (uri), rate (sampleRate), blockLimit (maxBlock)
{
    // Built here, after uris and mapFeature exist, because the Features constructor maps URIs and
    // points at mapFeature.
    features = std::make_unique<Features> (*this);

    LilvNode* bundleNode = lilv_new_file_uri (world, nullptr, (bundle + "/").c_str());
    LilvNode* uriNode = lilv_new_uri (world, uri.c_str());
    lilv_world_load_bundle (world, bundleNode);
    lilv_world_load_resource (world, uriNode);
    // Stays null if the bundle does not describe this URI; Instance checks for that. The pointer
    // belongs to the world and is valid until the destructor frees it.
    found = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    lilv_node_free (uriNode);
    lilv_node_free (bundleNode);
}

Host::~Host()
{
    lilv_world_free (world);
}

// IDs are the table index plus one, so 0 never names a URI. A repeated URI gets its earlier ID:
// mapping "a", "b", then "a" again gives 1, 2, 1.
LV2_URID Host::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = static_cast<Host*> (handle)->uris;
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return (LV2_URID) i + 1;
    uris.emplace_back (uri);
    return (LV2_URID) uris.size();
}

LV2_URID Host::map (const char* uri)
{
    return mapUri (this, uri);
}

// The atom buffers are counted in 64-bit words, so 256 KiB of input becomes 32768 words.
Host::Instance::Instance (Host& hostIn)
    : host (hostIn), atomInput (atomInputBytes / sizeof (uint64_t)), atomOutput (atomOutputBytes / sizeof (uint64_t))
{
    // Leaves instance null, so valid() reports false and the destructor does nothing.
    if (host.found == nullptr)
        return;
    instance = lilv_plugin_instantiate (host.found, host.rate, host.features->list.data());
    if (instance == nullptr)
        return;

    const auto numPorts = lilv_plugin_get_num_ports (host.found);
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (host.found, nullptr, nullptr, defaults.data());
    controls = defaults;
    audio.resize (numPorts);

    LilvNode* audioClass = lilv_new_uri (host.world, LILV_URI_AUDIO_PORT);
    LilvNode* atomClass = lilv_new_uri (host.world, LILV_URI_ATOM_PORT);
    LilvNode* inputClass = lilv_new_uri (host.world, LILV_URI_INPUT_PORT);
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (host.found, i);
        // Ports that are neither audio nor atom, such as control ports, use their slot in
        // controls, which starts at the bundle's defaults. controls is not resized after this
        // loop, so these addresses stay valid.
        void* buffer = &controls[i];
        if (lilv_port_is_a (host.found, port, audioClass))
        {
            audio[i].resize (host.blockLimit);
            buffer = audio[i].data();
        }
        else if (lilv_port_is_a (host.found, port, atomClass))
            buffer = lilv_port_is_a (host.found, port, inputClass) ? atomInput.data() : atomOutput.data();
        lilv_instance_connect_port (instance, i, buffer);
    }
    lilv_node_free (inputClass);
    lilv_node_free (atomClass);
    lilv_node_free (audioClass);

    // Activated only after every port has a buffer.
    lilv_instance_activate (instance);
}

Host::Instance::~Instance()
{
    if (instance == nullptr)
        return;
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void Host::Instance::run (uint32_t frames, const Input& input, std::vector<MidiEvent>& midi)
{
    writeInput (input);
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOutput.data());
    // The plug-in overwrites this header's size with what it wrote, so the full capacity is set
    // again before each run.
    out->atom = { (uint32_t) (atomOutputBytes - sizeof (LV2_Atom)), host.map (LV2_ATOM__Chunk) };
    lilv_instance_run (instance, frames);
    readOutput (midi);
    // Advanced after readOutput, so this block's events are stamped from the block's first sample.
    position += frames;
}

void Host::Instance::writeInput (const Input& input)
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &host.mapFeature);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomInput.data()), atomInputBytes);
    LV2_Atom_Forge_Frame sequence;
    // Unit 0 makes event times frame offsets. Events are written in time order: the transport and
    // the parameters at frame 0, then MIDI.
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    if (input.startTransport)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        // speed 1 reports a rolling transport, starting at the host's current sample.
        lv2_atom_forge_object (&forge, &object, 0, host.map (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, host.map (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, position);
        lv2_atom_forge_key (&forge, host.map (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, 1.0f);
        lv2_atom_forge_key (&forge, host.map (LV2_TIME__bar));
        lv2_atom_forge_long (&forge, 0);
        lv2_atom_forge_key (&forge, host.map (LV2_TIME__barBeat));
        lv2_atom_forge_float (&forge, 0.0f);
        lv2_atom_forge_key (&forge, host.map (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, 4);
        lv2_atom_forge_key (&forge, host.map (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, 4.0f);
        lv2_atom_forge_key (&forge, host.map (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, (float) input.tempo);
        lv2_atom_forge_pop (&forge, &object);
    }

    for (const auto& parameter : input.parameters)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, host.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, host.map (LV2_PATCH__property));
        // The property URI is the plug-in URI, a colon and the parameter's symbol.
        lv2_atom_forge_urid (&forge, host.map ((host.pluginUri + ":" + parameter.symbol).c_str()));
        lv2_atom_forge_key (&forge, host.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, parameter.value);
        lv2_atom_forge_pop (&forge, &object);
    }

    for (const auto& message : input.midi)
    {
        lv2_atom_forge_frame_time (&forge, message.frame);
        lv2_atom_forge_atom (&forge, (uint32_t) message.bytes.size(), host.map (LV2_MIDI__MidiEvent));
        lv2_atom_forge_write (&forge, message.bytes.data(), (uint32_t) message.bytes.size());
    }
    // Closing the frame writes the sequence's final size into its header.
    lv2_atom_forge_pop (&forge, &sequence);
}

void Host::Instance::readOutput (std::vector<MidiEvent>& midi) const
{
    const auto* out = reinterpret_cast<const LV2_Atom_Sequence*> (atomOutput.data());
    const auto midiType = host.map (LV2_MIDI__MidiEvent);
    LV2_ATOM_SEQUENCE_FOREACH (out, event)
    {
        // Skips other atoms and empty bodies; absent data bytes stay 0, so a one-byte message has
        // both data bytes 0.
        if (event->body.type != midiType || event->body.size == 0)
            continue;
        const auto* bytes = reinterpret_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&event->body));
        // An event at frame 3 of a block that starts at sample 512 is stamped 515.
        MidiEvent sent { position + event->time.frames, bytes[0], 0, 0 };
        if (event->body.size > 1)
            sent.data1 = bytes[1];
        if (event->body.size > 2)
            sent.data2 = bytes[2];
        midi.push_back (sent);
    }
}

} // namespace lv2host

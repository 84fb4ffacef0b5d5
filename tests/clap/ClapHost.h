// A small CLAP host for the tests: loads a .clap file, creates plug-ins from its factory and runs
// them block by block under a transport of its own, collecting their MIDI output.
// Single-threaded: the test's thread is the host's main thread and its audio thread.
#pragma once

#include "HostMidiEvent.h"

#include <clap/clap.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace claphost
{

// One MIDI message from the plug-in, at its sample counted from the host's first block.
using MidiEvent = testhost::MidiEvent;

// What the host's transport tells the plug-in at the start of a block.
struct Transport
{
    double tempo = 120.0;
    double sampleRate = 48000.0;
    int64_t position = 0; // in samples from the timeline's start
    bool playing = false;
};

class Module
{
public:
    explicit Module (const std::string& path);
    ~Module();
    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    // Empty when the file loaded and its entry and factory answered; otherwise what failed.
    const std::string& error() const { return failure; }
    const clap_plugin_factory* factory() const { return pluginFactory; }

private:
    void* library = nullptr;
    const clap_plugin_entry* entry = nullptr;
    bool entryInitialised = false;
    const clap_plugin_factory* pluginFactory = nullptr;
    std::string failure;
};

class Instance
{
public:
    Instance (const Module& module, const char* pluginId);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // Null when the factory could not create or initialise the plug-in.
    const clap_plugin* plugin() const { return created; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (created->get_extension (created, id));
    }

    bool activate (double sampleRate, uint32_t maxFrames);

    // Runs one block at the transport's position; the plug-in's MIDI output is appended to
    // `midi`, every other output event counted in `otherEvents`. `keys` go to the plug-in's note
    // input as MIDI, each at its sample counted from the block's start.
    bool process (uint32_t frames, const Transport& transport, std::vector<MidiEvent>& midi,
                  const std::vector<MidiEvent>& keys = {});

    // The same with input events of any kind, handed over as they are, in time order.
    bool process (uint32_t frames, const Transport& transport, std::vector<MidiEvent>& midi,
                  const std::vector<const clap_event_header*>& input);

    // Parameters through the params extension's flush, outside processing.
    bool setParameter (clap_id id, double value);
    std::optional<double> parameter (clap_id id) const;
    std::optional<clap_param_info> parameterNamed (const std::string& name) const;

    // The audio the last block wrote, channel 0 or 1, as many samples as the largest block.
    const std::vector<float>& output (int channel) const { return channel == 0 ? left : right; }

    std::optional<std::vector<uint8_t>> saveState() const;
    bool loadState (const std::vector<uint8_t>& state);

    int otherEvents = 0;

private:
    clap_host host {};
    const clap_plugin* created = nullptr;
    bool active = false;
    bool processing = false;
    std::vector<float> left, right;
};

} // namespace claphost

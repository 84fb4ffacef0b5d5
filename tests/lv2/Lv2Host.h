// A small LV2 host for the tests: loads a bundle through lilv, maps URIDs itself, connects every
// port of an instance to buffers of its own (audio outputs, the atom input and output, control
// ports at their defaults) and runs it block by block, collecting its MIDI output.
// Single-threaded: the test's thread is the host's instantiation thread and its audio thread.
#pragma once

#include "HostMidiEvent.h"

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lv2host
{

// One MIDI message from the plug-in, at its sample counted from the host's first block.
using MidiEvent = testhost::MidiEvent;

// What a block's atom input carries, in time order: the transport as a host reports a start,
// a parameter set through patch:Set (in the parameter's own range), MIDI messages of any size.
struct Input
{
    struct Parameter
    {
        std::string symbol;
        float value = 0.0f;
    };

    struct Midi
    {
        uint32_t frame = 0;
        std::vector<uint8_t> bytes;
    };

    bool startTransport = false; // time:Position at frame 0: bar 0, beat 0, 4/4, playing
    double tempo = 120.0;
    std::vector<Parameter> parameters; // at frame 0
    std::vector<Midi> midi;
};

class Host
{
public:
    // The bundle folder and the plug-in's URI; sampleRate and maxBlock as every instance runs.
    Host (const std::string& bundle, const std::string& uri, double sampleRate, uint32_t maxBlock);
    ~Host();
    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    const LilvPlugin* plugin() const { return found; }
    LV2_URID map (const char* uri);

    class Instance
    {
    public:
        explicit Instance (Host& host);
        ~Instance();
        Instance (const Instance&) = delete;
        Instance& operator= (const Instance&) = delete;

        bool valid() const { return instance != nullptr; }

        // One block of `frames` samples with `input` in its atom input; the plug-in's MIDI output
        // is appended to `midi`. The blocks' samples count on from the first.
        void run (uint32_t frames, const Input& input, std::vector<MidiEvent>& midi);

    private:
        void writeInput (const Input& input);
        void readOutput (std::vector<MidiEvent>& midi) const;

        Host& host;
        LilvInstance* instance = nullptr;
        std::vector<std::vector<float>> audio;
        std::vector<float> controls;
        std::vector<uint64_t> atomInput, atomOutput; // 64-bit words: atoms are aligned to 8 bytes
        int64_t position = 0;
    };

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri);

    struct Features;

    LilvWorld* world = nullptr;
    const LilvPlugin* found = nullptr;
    std::string pluginUri;
    double rate;
    uint32_t blockLimit;
    std::vector<std::string> uris;
    LV2_URID_Map mapFeature { this, mapUri };
    std::unique_ptr<Features> features;
};

} // namespace lv2host

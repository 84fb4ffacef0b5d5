// A small VST3 host for the tests: loads a bundle's module, creates its audio component and edit
// controller from the factory, connects the two directly, and runs the processor block by block
// under a transport of its own with events and parameter changes given per block, collecting its
// note output. Single-threaded: the test's thread is the host's main thread and its audio thread.
#pragma once

#include "HostMidiEvent.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vst3host
{

// One note message from the plug-in, at its sample counted from the host's first block; status
// 0x90 or 0x80 with the channel, velocity 0 to 127.
using MidiEvent = testhost::MidiEvent;

// What a host hands over with one block, each at its sample counted from the block's start.
struct Input
{
    struct Note
    {
        int32_t sample = 0;
        int16_t pitch = 0;
        bool on = true;
    };

    struct SystemExclusive
    {
        int32_t sample = 0;
        std::vector<uint8_t> bytes; // as a host sends them: without F0 and F7
    };

    struct Parameter
    {
        std::string title;
        double normalised = 0.0;
    };

    std::vector<Note> notes;
    std::vector<SystemExclusive> systemExclusive;
    std::vector<Parameter> parameters; // at sample 0
    bool systemExclusiveFirst = true;  // at equal samples, the order of the two kinds
};

class Module
{
public:
    explicit Module (const std::string& path);
    ~Module();
    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    // Empty when the module loaded and its entry and factory answered; otherwise what failed.
    const std::string& error() const { return failure; }

private:
    friend class Instance;
    void* library = nullptr;
    bool entered = false;
    void* factory = nullptr; // the module's IPluginFactory
    std::string failure;
};

class Instance
{
public:
    Instance (const Module& module, double sampleRate, int32_t maxBlock);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    // Empty when the component and controller were created and started processing.
    const std::string& error() const { return failure; }

    // One block with the host playing at 120 BPM from its first block on; the plug-in's notes
    // are appended to `midi`. False when the processor refused the block.
    bool process (int32_t frames, const Input& input, std::vector<MidiEvent>& midi);

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
    std::string failure;
    double rate;
    int64_t position = 0;
};

} // namespace vst3host

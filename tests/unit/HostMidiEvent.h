// What the tests' own plug-in hosts (tests/clap, tests/lv2, tests/vst3) collect from a plug-in:
// one MIDI message, at its sample counted from the host's first block. Plain data, any thread.
#pragma once

#include <cstdint>
#include <ostream>

namespace testhost
{

struct MidiEvent
{
    int64_t sample = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;

    bool operator== (const MidiEvent& other) const
    {
        return sample == other.sample && status == other.status && data1 == other.data1 && data2 == other.data2;
    }
};

// How GoogleTest shows a message in a failure.
inline void PrintTo (const MidiEvent& event, std::ostream* out)
{
    *out << event.sample << ": " << std::hex << (int) event.status << ' ' << std::dec << (int) event.data1 << ' '
         << (int) event.data2;
}

} // namespace testhost

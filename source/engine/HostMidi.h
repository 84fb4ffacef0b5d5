// MIDI messages as a host hands them over: which of them may be stored and read at all. A host
// may send anything; these checks run where a message enters, before the framework's MIDI buffer
// or the key tracking sees it. Plain functions of the bytes, for any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavro
{

// The largest message the framework's MIDI buffer can hold. The buffer keeps each event's size
// in 16 bits and steps from one event to the next by that size plus the event's 6-byte header,
// summed in the same 16 bits: past this size the step wraps, and storing any later event in the
// same buffer loops forever or corrupts it.
inline constexpr std::size_t largestStorableMidiMessage = 65535 - 6;

// A channel message's length, status byte included, from its status byte; 0 for any other byte.
int channelMessageLength (uint8_t status) noexcept;

// False for what must be dropped: an empty message, one larger than the framework's MIDI buffer
// can hold, and a channel message (status 0x80 to 0xEF) without all its data bytes or with one
// of 0x80 or above. Bytes after a channel message's own are left to the reader, which ignores
// them; system messages are taken as they come.
bool isAcceptableHostMidi (const uint8_t* bytes, std::size_t size) noexcept;

} // namespace tavro

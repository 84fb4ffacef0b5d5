/*
 * Checks a host's MIDI bytes before they are stored: the size must fit the framework buffer, and a
 * channel message must carry every data byte its status calls for, each below 0x80.
 */
#include "HostMidi.h"

namespace tavro
{

int channelMessageLength (uint8_t status) noexcept
{
    if (status < 0x80 || status >= 0xF0)
        return 0;
    const auto kind = status & 0xF0;
    // For example, 0xC5 gives 2 and 0x93 gives 3.
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

bool isAcceptableHostMidi (const uint8_t* bytes, std::size_t size) noexcept
{
    if (size == 0 || size > largestStorableMidiMessage)
        return false;

    const auto length = (std::size_t) channelMessageLength (bytes[0]);
    // System messages and leading data bytes pass unchecked.
    if (length == 0)
        return true;
    if (size < length)
        return false;
    for (std::size_t i = 1; i < length; ++i)
        if ((bytes[i] & 0x80) != 0) // a status byte where a data byte belongs
            return false;
    return true;
}

} // namespace tavro

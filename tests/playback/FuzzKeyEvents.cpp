// libFuzzer: arbitrary MIDI from a host, block after block, in every MIDI input mode, as the
// format wrappers hand it to the processor (each message stored in the framework's MIDI buffer
// unless it is larger than that buffer can hold, which every entry of ours drops). Whatever
// comes in, the processor sends only note messages on channel 1 within the MIDI range, publishes
// a key within the keyboard (or none) and leaves no note sounding after the keys are gone.
//
// Input: a list of records, each one MIDI message for the current block:
//   byte 0, top bits: what follows. 0: a message, 1: end of block, 2: change of mode
//   (the low 2 bits give it), 3: a message of repeated bytes
//   (for long system exclusive messages without a long input).
//   A message: sample (1 byte, times 4), length (2 bytes, little-endian, at most what is left),
//   then its bytes. Repeated bytes: sample (1 byte), length (3 bytes, little-endian, up to
//   about 100,000), first byte, filler byte; the last byte is 0xF7.
#include "FuzzSupport.h"
#include "HostMidi.h"

#include <map>
#include <vector>

namespace
{

constexpr int blockSize = 512;

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool has (size_t count) const { return size - at >= count; }
    uint32_t take (size_t count)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < count; ++i)
            value |= (uint32_t) data[at++] << (8 * i);
        return value;
    }
};

void store (juce::MidiBuffer& midi, const uint8_t* bytes, size_t size, int sample)
{
    if (size > 0 && size <= tavro::largestStorableMidiMessage)
        midi.addEvent (bytes, (int) size, sample);
}

// Checks a block's output and keeps the notes sounding across blocks.
void checkSent (const juce::MidiBuffer& midi, std::map<int, bool>& sounding)
{
    for (const auto metadata : midi)
    {
        require (metadata.numBytes == 3, "a message that is not a note message");
        const auto* bytes = metadata.data;
        const auto kind = bytes[0] & 0xF0;
        require ((bytes[0] & 0x0F) == 0 && (kind == 0x80 || kind == 0x90), "a message that is not a note on channel 1");
        require (bytes[1] < 128 && bytes[2] < 128, "a note message with a data byte of 128 or above");
        require (metadata.samplePosition >= 0 && metadata.samplePosition < blockSize, "a message outside its block");
        sounding[bytes[1]] = kind == 0x90 && bytes[2] > 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzedProcessor();
    processor.prepareToPlay (48000.0, blockSize);
    processor.requestTransport (TavroProcessor::TransportRequest::play);
    auto& mode = hostParameter (processor, tavro::parameters::midiInput.id);
    mode.setValueNotifyingHost (0.0f);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<uint8_t> repeated;
    std::map<int, bool> sounding;

    const auto runBlock = [&]
    {
        processor.processBlock (audio, midi);
        checkSent (midi, sounding);
        const auto key = processor.playbackStatus().inputKey;
        require (key >= tavro::HeldKeys::noKey && key < 128, "a published key outside the keyboard");
        midi.clear();
    };

    Reader in { data, size };
    while (in.has (1))
    {
        const auto head = in.take (1);
        switch (head >> 6)
        {
            case 0:
            {
                if (! in.has (3))
                    break;
                const auto sample = (int) in.take (1) * 4;
                const auto length = std::min<size_t> (in.take (2), in.size - in.at);
                store (midi, in.data + in.at, length, sample);
                in.at += length;
                break;
            }
            case 1:
                runBlock();
                break;
            case 2:
                mode.setValueNotifyingHost (mode.convertTo0to1 ((float) (head & 3)));
                break;
            default:
            {
                if (! in.has (6))
                    break;
                const auto sample = (int) in.take (1);
                const auto length = std::min<uint32_t> (in.take (3), 100000);
                const auto first = (uint8_t) in.take (1), filler = (uint8_t) in.take (1);
                repeated.assign (std::max<uint32_t> (length, 2), filler);
                repeated.front() = first;
                repeated.back() = 0xF7;
                store (midi, repeated.data(), repeated.size(), sample);
                break;
            }
        }
    }
    runBlock();

    // Every key released, the transport stopped: nothing may go on sounding.
    const uint8_t allNotesOff[] = { 0xB0, 123, 0 };
    midi.addEvent (allNotesOff, 3, 0);
    processor.requestTransport (TavroProcessor::TransportRequest::stop);
    runBlock();
    runBlock();
    for (const auto& [note, on] : sounding)
        require (! on, "a note left sounding after every key was released and the transport stopped");
    return 0;
}

// Keys played into the processor, and program changes that choose the pattern: taken from the
// host's MIDI buffer at the start of a block and applied at their samples as the block is played.
// Everything here runs on the audio thread.
#include "HostMidi.h"
#include "Plugin.h"

#include <algorithm>
#include <limits>

namespace
{

constexpr uint8_t noteOffStatus = 0x80, noteOnStatus = 0x90, controllerStatus = 0xB0, programStatus = 0xC0;
constexpr uint8_t allSoundOff = 120, allNotesOff = 123;

} // namespace

tavro::MidiInputMode TavroProcessor::inputMode() const noexcept
{
    return values.midiInput();
}

// The keys and program changes of every channel count alike; anything else that comes in is
// dropped with them, and so is a message with a byte that no such message can carry, or of
// another length than its kind has, whichever format let it through. Programs past the bank's
// patterns choose nothing.
// The bytes are read in place: a message object would copy a long system exclusive message to
// the heap. A key outside the block's samples counts at its nearest sample, so that none is lost
// or applied out of order. The walk trusts no size the buffer reports: it stops at an event that would reach
// past the buffer's storage, which is how a buffer shows that the framework corrupted it (its
// 16-bit event sizes wrap when a message too large for it is stored before others).
void TavroProcessor::takeKeyEvents (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    keyEventCount = 0;
    keyEventsApplied = 0;
    programEventCount = 0;
    programEventsApplied = 0;
    if (const auto requested = patternRequest.exchange (noPatternRequest); requested != noPatternRequest)
        takeProgramChange (0, requested);

    constexpr auto eventHeaderSize = (std::ptrdiff_t) (sizeof (int32_t) + sizeof (uint16_t)); // time, size
    const auto* const storageEnd = midi.data.end();

    for (auto event = midi.cbegin(); event != midi.cend() && keyEventCount < maxKeyEvents; ++event)
    {
        const auto metadata = *event;
        const auto* const next = metadata.data + metadata.numBytes;
        if (next > storageEnd || (next < storageEnd && storageEnd - next < eventHeaderSize))
            break;
        if (metadata.numBytes < 1 || ! tavro::isAcceptableHostMidi (metadata.data, (size_t) metadata.numBytes)
            || metadata.numBytes != tavro::channelMessageLength (metadata.data[0]))
            continue;

        const auto* bytes = metadata.data;
        const auto kind = (uint8_t) (bytes[0] & 0xF0);
        const int32_t note = bytes[1];
        const int32_t sample = juce::jlimit (0, std::max (0, numSamples - 1), metadata.samplePosition);
        if (kind == programStatus)
            takeProgramChange (sample, note);
        else if (kind == noteOnStatus && bytes[2] > 0)
            keyEvents[(size_t) keyEventCount++] = { sample, note, KeyEvent::Action::press };
        else if (kind == noteOnStatus || kind == noteOffStatus)
            keyEvents[(size_t) keyEventCount++] = { sample, note, KeyEvent::Action::release };
        else if (kind == controllerStatus && (note == allNotesOff || note == allSoundOff))
            keyEvents[(size_t) keyEventCount++] = { sample, 0, KeyEvent::Action::releaseAll };
    }
}

void TavroProcessor::requestPattern (int pattern) noexcept
{
    if (vn::PatternBank::validPattern (pattern))
        patternRequest.store (pattern);
}

// Past the room for a block's program changes the last one gives way to the newer one: the
// latest choice is the one that counts.
void TavroProcessor::takeProgramChange (int32_t sample, int32_t program) noexcept
{
    if (! vn::PatternBank::validPattern (program))
        return;
    if (programEventCount == maxProgramEvents)
        --programEventCount;
    programEvents[(size_t) programEventCount++] = { sample, program };
}

// A new mode ends every note that sounds. Play while held starts from the phrase's first step
// under keys already held, as under a first key, and ends a local play: the window shows the keys'
// transport meanwhile, so a local play kept on would start unasked when the mode changes back.
void TavroProcessor::noticeInputModeChange (tavro::MidiInputMode mode) noexcept
{
    if (mode != lastInputMode)
    {
        sequencer.restart = true;
        if (mode == tavro::MidiInputMode::playWhileHeld)
        {
            heldPosition = 0.0;
            overrideActive = false;
            localPlaying = false;
        }
    }
    lastInputMode = mode;
}

void TavroProcessor::KeyEvent::applyTo (tavro::HeldKeys& keys) const noexcept
{
    switch (action)
    {
        case Action::press: keys.press (note); break;
        case Action::release: keys.release (note); break;
        case Action::releaseAll: keys.releaseAll(); break;
    }
}

// A first key after none was held starts Play while held from the phrase's first step.
void TavroProcessor::applyKeysUpTo (int sample, tavro::MidiInputMode mode) noexcept
{
    for (; keyEventsApplied < keyEventCount && keyEvents[(size_t) keyEventsApplied].sample <= sample; ++keyEventsApplied)
    {
        const auto& event = keyEvents[(size_t) keyEventsApplied];
        if (event.action == KeyEvent::Action::press && ! heldKeys.anyHeld())
        {
            heldPosition = 0.0;
            if (mode == tavro::MidiInputMode::playWhileHeld)
                sequencer.restart = true;
        }
        event.applyTo (heldKeys);
    }
}

// The sample of the next key event that asks for another shift or, in Play while held, starts or
// stops the phrase: where the current span has to end. Keys that change neither (a key pressed
// again, a key released under a later one) leave the span whole, which keeps the cost of keys
// played in close to none.
int TavroProcessor::nextKeyChangeAfter (int sample, tavro::MidiInputMode mode) const noexcept
{
    auto keys = heldKeys;
    const auto shift = tavro::shiftForKey (mode, keys.latchedKey(), playbackPhrase());
    const bool held = keys.anyHeld();

    for (auto i = keyEventsApplied; i < keyEventCount; ++i)
    {
        const auto& event = keyEvents[(size_t) i];
        event.applyTo (keys);
        if (event.sample > sample
            && (keys.anyHeld() != held || tavro::shiftForKey (mode, keys.latchedKey(), playbackPhrase()) != shift))
            return event.sample;
    }
    return std::numeric_limits<int>::max();
}

void TavroProcessor::addInputStatus (tavro::PlaybackStatus& blockStatus, tavro::MidiInputMode mode) const noexcept
{
    const auto key = mode == tavro::MidiInputMode::off ? tavro::HeldKeys::noKey : heldKeys.latchedKey();
    const auto shift = tavro::shiftForKey (mode, key, playbackPhrase());
    blockStatus.inputKey = key;
    blockStatus.inputShift = mode == tavro::MidiInputMode::followScale ? shift.degrees : shift.semitones;
}

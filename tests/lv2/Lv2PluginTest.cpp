// The built LV2 plug-in in a host of our own (Lv2Host.*): input that no JACK host can carry.
#include "Lv2Host.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 256;

constexpr float everyMode[] = { 0.0f, 1.0f, 2.0f, 3.0f }; // Off, Transpose, Follow scale, Play while held

// F0, `size` - 2 bytes of 7F, F7.
std::vector<uint8_t> systemExclusive (size_t size)
{
    std::vector<uint8_t> bytes (size, 0x7F);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// An instance in MIDI input mode `mode`, the host's transport started in the first block:
// `midi` in the second block, then blocks without input for a second; what it sends.
std::vector<lv2host::MidiEvent> playWithInput (lv2host::Host& host, float mode, const std::vector<lv2host::Input::Midi>& midi)
{
    lv2host::Host::Instance instance (host);
    EXPECT_TRUE (instance.valid());
    if (! instance.valid())
        return {};

    std::vector<lv2host::MidiEvent> sent;
    lv2host::Input start;
    start.startTransport = true;
    start.parameters = { { "midiInput", mode } };
    instance.run (blockSize, start, sent);

    lv2host::Input keys;
    keys.midi = midi;
    instance.run (blockSize, keys, sent);
    for (uint32_t played = 2 * blockSize; played < (uint32_t) sampleRate; played += blockSize)
        instance.run (blockSize, {}, sent);
    return sent;
}

class Lv2SystemExclusive : public ::testing::TestWithParam<size_t>
{
};

} // namespace

// A system exclusive message of 65,530 bytes or more is more than the framework's MIDI buffer can
// hold: followed by a key in the same block it hung the plug-in or crashed it. In every mode the
// plug-in plays what it plays for the key alone, the message before the key or after it; in the
// modes where keys count, the key changes what it plays.
TEST_P (Lv2SystemExclusive, AKeyInTheSameBlockPlaysAsIfItCameAlone)
{
    const auto size = GetParam();
    const Watchdog watchdog ("a block with a system exclusive message of " + std::to_string (size) + " bytes",
                             std::chrono::seconds (60));
    lv2host::Host host (TAVRO_LV2_BUNDLE, TAVRO_LV2_URI, sampleRate, blockSize);
    ASSERT_NE (host.plugin(), nullptr) << TAVRO_LV2_URI << " in " << TAVRO_LV2_BUNDLE;

    const std::vector<uint8_t> key { 0x90, 50, 100 };
    const std::vector<lv2host::Input::Midi> keyAlone { { 1, key } };
    const std::vector<std::vector<lv2host::Input::Midi>> keyWithMessage {
        { { 0, systemExclusive (size) }, { 1, key } },
        { { 1, key }, { 2, systemExclusive (size) } },
    };
    for (const auto mode : everyMode)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << mode);
        const auto expected = playWithInput (host, mode, keyAlone);
        if (mode != everyMode[0])
        {
            EXPECT_NE (expected, playWithInput (host, mode, {})) << "the key changes nothing";
        }
        for (const auto& input : keyWithMessage)
        {
            SCOPED_TRACE (input.front().bytes.size() == size ? "the message before the key" : "the message after the key");
            EXPECT_EQ (playWithInput (host, mode, input), expected);
        }
    }
}

// The largest message the framework's buffer holds, the sizes past it where its 16-bit event
// size wraps, and sizes it refuses outright.
INSTANTIATE_TEST_SUITE_P (AroundTheLargestStorableSize, Lv2SystemExclusive,
                          ::testing::Values (65529, 65530, 65531, 65533, 65535, 65536, 100000),
                          [] (const ::testing::TestParamInfo<size_t>& info) { return std::to_string (info.param) + "Bytes"; });

// The built VST3 plug-in in a host of our own (Vst3Host.*): events no real host on this machine
// sends to it.
//
// The framework's VST3 wrapper stores a host's system exclusive event in its MIDI buffer, F0 and
// F7 around the host's bytes, before the plug-in's code runs. Its buffer keeps an event's size in
// 16 bits and walks from event to event by that size plus a 6-byte header, summed in 16 bits: a
// message of 65,530 to 65,535 bytes (65,528 to 65,533 bytes from the host) stores, but the walk
// past it wraps when a later event of the same block is stored. At 65,530 bytes the walk steps by
// 0 and never ends, inside the wrapper, where no code of the plug-in can intervene; at 65,531 to
// 65,535 bytes the later event lands inside the message and the buffer the plug-in gets is
// corrupted. Those sizes, with an event after the message, are what the plug-in must survive.
#include "Vst3Host.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int32_t blockSize = 256;

constexpr double everyMode[] = { 0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0 }; // Off, Transpose, Follow scale, Play while held

// Bytes a host sends as a system exclusive event; the wrapper adds F0 and F7.
std::vector<uint8_t> systemExclusive (size_t size)
{
    return std::vector<uint8_t> (size, 0x7F);
}

// Whether the framework's buffer can store a message of `size` bytes from the host with events
// after it in the same block, or refuses it outright (more than 65,535 bytes with F0 and F7).
bool frameworkStoresOrRefuses (size_t size)
{
    return size + 2 <= 65529 || size + 2 > 65535;
}

// An instance in MIDI input mode `mode`, the host playing from the first block: each of `blocks`
// in turn after a first block without events, then blocks without events for a second; what it
// sends.
std::vector<vst3host::MidiEvent> playWithInput (const vst3host::Module& module, double mode,
                                                const std::vector<vst3host::Input>& blocks)
{
    vst3host::Instance instance (module, sampleRate, blockSize);
    EXPECT_EQ (instance.error(), "");
    if (! instance.error().empty())
        return {};

    std::vector<vst3host::MidiEvent> sent;
    vst3host::Input start;
    start.parameters = { { "MIDI input", mode } };
    EXPECT_TRUE (instance.process (blockSize, start, sent));
    int32_t played = blockSize;
    for (const auto& block : blocks)
    {
        EXPECT_TRUE (instance.process (blockSize, block, sent));
        played += blockSize;
    }
    for (; played < (int32_t) sampleRate; played += blockSize)
        EXPECT_TRUE (instance.process (blockSize, {}, sent));
    return sent;
}

class Vst3SystemExclusive : public ::testing::TestWithParam<size_t>
{
protected:
    vst3host::Module module { TAVRO_VST3_MODULE };
};

class Vst3EventAfterSystemExclusive : public Vst3SystemExclusive
{
};

std::string bytesOf (size_t size)
{
    return "a system exclusive event of " + std::to_string (size) + " bytes";
}

} // namespace

// A key in the same block as a system exclusive message plays as if it had come alone: in every
// mode, with the message after the key at any size, and before the key at the sizes the
// framework stores or refuses whole. In the modes where keys count, the key changes what plays.
TEST_P (Vst3SystemExclusive, AKeyInTheSameBlockPlaysAsIfItCameAlone)
{
    const auto size = GetParam();
    ASSERT_EQ (module.error(), "") << TAVRO_VST3_MODULE;
    const Watchdog watchdog (bytesOf (size) + " with a key", std::chrono::seconds (60));

    vst3host::Input keyAlone;
    keyAlone.notes = { { 1, 50, true } };
    std::vector<vst3host::Input> withMessage (1, keyAlone);
    withMessage.back().systemExclusive = { { 2, systemExclusive (size) } };
    withMessage.push_back (keyAlone);
    withMessage.back().systemExclusive = { { 1, systemExclusive (size) } };
    withMessage.back().systemExclusiveFirst = false;
    if (frameworkStoresOrRefuses (size))
    {
        withMessage.push_back (keyAlone);
        withMessage.back().systemExclusive = { { 0, systemExclusive (size) } };
    }

    for (const auto mode : everyMode)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << mode);
        const auto expected = playWithInput (module, mode, { keyAlone });
        if (mode != everyMode[0])
        {
            EXPECT_NE (expected, playWithInput (module, mode, {})) << "the key changes nothing";
        }
        for (const auto& input : withMessage)
        {
            SCOPED_TRACE (::testing::Message() << "message at sample " << input.systemExclusive.front().sample);
            EXPECT_EQ (playWithInput (module, mode, { input }), expected);
        }
    }
}

// A system exclusive message with an event after it in its block, at every size the framework
// gets through to the plug-in (a corrupted buffer at 65,531 to 65,535 bytes with F0 and F7), the
// event a key release that changes nothing: the plug-in plays on as if neither had come, and a
// key in the next block plays. (At 65,530 bytes with F0 and F7 the framework's wrapper never
// returns from storing the event after the message; no plug-in code runs.)
TEST_P (Vst3EventAfterSystemExclusive, ThePluginPlaysOnAsIfNeitherHadCome)
{
    const auto size = GetParam();
    ASSERT_EQ (module.error(), "") << TAVRO_VST3_MODULE;
    const Watchdog watchdog (bytesOf (size) + " before a key release", std::chrono::seconds (60));

    vst3host::Input release;
    release.notes = { { 1, 60, false } };
    vst3host::Input withMessage = release;
    withMessage.systemExclusive = { { 0, systemExclusive (size) } };
    vst3host::Input nextKey;
    nextKey.notes = { { 0, 50, true } };

    for (const auto mode : everyMode)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << mode);
        const auto expected = playWithInput (module, mode, { release, nextKey });
        EXPECT_FALSE (expected.empty());
        EXPECT_EQ (playWithInput (module, mode, { withMessage, nextKey }), expected);
    }
}

// Sizes from the host, without F0 and F7: the largest the framework's buffer holds, the sizes past
// it where its 16-bit event size wraps, and sizes it refuses outright.
namespace
{

std::string nameOf (const ::testing::TestParamInfo<size_t>& info)
{
    return std::to_string (info.param) + "Bytes";
}

} // namespace

INSTANTIATE_TEST_SUITE_P (AroundTheLargestStorableSize, Vst3SystemExclusive,
                          ::testing::Values (65527, 65528, 65529, 65530, 65531, 65532, 65533, 65534, 65535, 100000), nameOf);
INSTANTIATE_TEST_SUITE_P (AroundTheLargestStorableSize, Vst3EventAfterSystemExclusive,
                          ::testing::Values (65527, 65529, 65530, 65531, 65532, 65533, 65534, 65535, 100000), nameOf);

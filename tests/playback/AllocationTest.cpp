// Counts every heap allocation made by the thread that is inside processBlock, through a
// replaced global operator new, while the processor plays, stops, jumps, changes phrase, takes
// transport requests, takes keys played in, in every MIDI input mode, switches patterns and
// plays the chain.
#include "../unit/PlaybackHarness.h"
#include "../unit/SequencerFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

namespace
{

// This is one counter for all threads, so it is atomic. Only allocations made while this thread's
// flag is set add to it.
std::atomic<long> allocationsWhileWatched { 0 };
// thread_local, so allocations by other threads, such as the test framework's or the harness's,
// are not counted.
thread_local bool watched = false;

// Every operator new below comes here. alignment 0 means the default alignment.
void* allocate (std::size_t size, std::size_t alignment = 0)
{
    if (watched)
        ++allocationsWhileWatched;

    // A zero-byte request still needs a distinct, non-null pointer, so at least one byte is asked
    // for.
    const auto bytes = size == 0 ? 1 : size;
    // std::aligned_alloc wants a size that is a multiple of the alignment. For example, 100 bytes
    // at alignment 64 rounds to (100 + 63) / 64 * 64 = 128.
    void* p = alignment > alignof (std::max_align_t)
                  ? std::aligned_alloc (alignment, (bytes + alignment - 1) / alignment * alignment)
                  : std::malloc (bytes);
    // The throwing forms of operator new must report failure with std::bad_alloc, never with null.
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

// The C library's allocator too, which the framework's own containers call directly. Not in
// sanitizer builds, whose runtimes take these functions over themselves.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TAVRO_SANITIZED_ALLOCATOR 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // GCC marks sanitizer builds this way. __has_feature above covers Clang.
 #define TAVRO_SANITIZED_ALLOCATOR 1
#endif

#ifndef TAVRO_SANITIZED_ALLOCATOR
// These replace the C library's allocation functions and forward to its internal entry points.
// Calling malloc from inside malloc would recurse forever.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

// Only the counting is added. Allocation itself is left to the C library, and free is not
// replaced.
void* malloc (std::size_t size) noexcept
{
    if (watched)
        ++allocationsWhileWatched;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    if (watched)
        ++allocationsWhileWatched;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    if (watched)
        ++allocationsWhileWatched;
    return __libc_realloc (p, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    if (watched)
        ++allocationsWhileWatched;
    // The alignment and size are passed on to the C library's memalign entry.
    return __libc_memalign (alignment, size);
}
}
#endif

// The replaced operators count every C++ allocation, including those the standard containers make.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }
// The nothrow forms turn the bad_alloc from allocate into a null result.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
// Every form releases with std::free. This matches both the malloc and aligned_alloc paths in
// allocate.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{

// Runs one block with the allocation counter watching this thread.
long allocationsOfBlock (PlaybackHarness& h, int numSamples)
{
    // The last argument, avoidReallocating, keeps the 4096-sample storage for smaller sizes. The
    // call also runs before watching starts.
    h.buffer.setSize (2, numSamples, false, false, true);
    // The count is a difference, so earlier allocations do not matter.
    const long before = allocationsWhileWatched.load();
    watched = true;
    // The block runs with the counter watching this thread.
    h.processor.processBlock (h.buffer, h.midi);
    watched = false;
    // This is the number of allocations made inside this one processBlock call.
    return allocationsWhileWatched.load() - before;
}

// Adds `count` key presses and releases to the MIDI buffer that the next block takes as input,
// `spacing` samples apart. The blocks after it get the processor's own notes back as input.
void keys (PlaybackHarness& h, int count, int spacing)
{
    // Every third event is a note-off, and pitches cycle over 40 to 69. Event i lands at sample i
    // * spacing.
    for (int i = 0; i < count; ++i)
        h.midi.addEvent (i % 3 == 2 ? juce::MidiMessage::noteOff (1, 40 + i % 30) : juce::MidiMessage::noteOn (1, 40 + i % 30, (juce::uint8) 90),
                         i * spacing);
}

// Program changes at `count` samples `spacing` apart, some of them past the bank's patterns.
void programs (PlaybackHarness& h, int count, int spacing)
{
    // The program number is (i * 5) % 12, giving 0, 5, 10, 3 and so on. The channel cycles through
    // 1 to 16.
    for (int i = 0; i < count; ++i)
        h.midi.addEvent (juce::MidiMessage::programChange (1 + i % 16, (i * 5) % 12), i * spacing);
}

// A step is a label, a block size in samples, and an action run once before its 40 blocks.
struct Step
{
    const char* what;
    int numSamples;
    std::function<void (PlaybackHarness&)> before;
};

} // namespace

TEST (PlaybackAllocations, AudioThreadAllocatesNothing)
{
    const auto busy = busiestPhrase();
    auto other = busy;
    other.seed = 77;
    // Pattern B is the busiest phrase regenerated with another seed, so switching to it changes
    // the notes.
    other.generate (false);

    // Each helper returns an action that captures its arguments by value, so the steps table can
    // hold it after the helper returns.
    const auto hostAt = [] (double ppq, bool playing) { return [=] (PlaybackHarness& h) { h.host.report (ppq, 150.0, playing); }; };
    const auto request = [] (TavroProcessor::TransportRequest r) { return [=] (PlaybackHarness& h) { h.processor.requestTransport (r); }; };
    const auto phrase = [] (vn::Melody m) { return [=] (PlaybackHarness& h) { h.usePhrase (m); }; };
    const auto parameter = [] (const char* id, float v) { return [=] (PlaybackHarness& h) { h.setParameter (id, v); }; };
    const auto nothing = [] (PlaybackHarness&) {};

    // Steps run in order, and each starts from the state the previous steps left. For example, the
    // chain steps rely on the pattern and chain parameters set just before them.
    const Step steps[] = {
        { "first block, host stopped", 512, hostAt (0.0, false) },
        { "host starts", 512, hostAt (0.0, true) },
        { "host plays on in long blocks", 1500, nothing },
        { "host jumps", 512, hostAt (37.25, true) },
        { "phrase changes", 480, phrase (other) },
        { "pre-roll", 700, hostAt (-3.3, true) },
        { "local stop", 512, request (TavroProcessor::TransportRequest::stop) },
        { "local play", 2048, request (TavroProcessor::TransportRequest::play) },
        { "follow off", 512, parameter ("follow", 0.0f) },
        { "monitor off", 333, parameter ("monitor", 0.0f) },
        { "bright tone, loud", 512, [] (PlaybackHarness& h) { h.setParameter (tavro::parameters::monitor.id, 1.0f); h.setParameter (tavro::parameters::tone.id, 1.0f); h.setParameter (tavro::parameters::level.id, 0.5f); } },
        { "host back", 512, [&] (PlaybackHarness& h) { h.setParameter (tavro::parameters::follow.id, 1.0f); h.processor.requestTransport (TavroProcessor::TransportRequest::followHost); h.usePhrase (busy); } },
        { "host gone", 64, [] (PlaybackHarness& h) { h.host.reportNothing(); } },
        { "host at 500 BPM", 512, [] (PlaybackHarness& h) { h.host.report (4.0, 500.0, true); } },
        { "host stops", 512, hostAt (9.0, false) },
        { "single sample", 1, nothing },
        { "transpose, a key", 512, [] (PlaybackHarness& h) { h.setParameter (tavro::parameters::midiInput.id, 1.0f); h.host.report (2.0, 150.0, true);
                                                              keys (h, 1, 100); } },
        { "follow scale, keys at many samples", 512, [] (PlaybackHarness& h) { h.setParameter (tavro::parameters::midiInput.id, 2.0f); keys (h, 200, 2); } },
        { "more keys than a block takes", 3000, [] (PlaybackHarness& h) { keys (h, 1500, 2); } },
        { "play while held, a key", 512, [] (PlaybackHarness& h) { h.setParameter (tavro::parameters::midiInput.id, 3.0f); keys (h, 1, 10); } },
        { "play while held, all notes off", 512, [] (PlaybackHarness& h) { h.midi.addEvent (juce::MidiMessage::allNotesOff (1), 30); } },
        { "a long system exclusive message among the keys", 512, [] (PlaybackHarness& h) {
              const std::vector<juce::uint8> bytes (300, 0x11);
              h.midi.addEvent (juce::MidiMessage::createSysExMessage (bytes.data(), (int) bytes.size()), 40);
              keys (h, 4, 50); } },
        { "play while held, keys in short blocks", 16, [] (PlaybackHarness& h) { keys (h, 4, 3); } },
        { "input off again", 512, [] (PlaybackHarness& h) { h.setParameter (tavro::parameters::midiInput.id, 0.0f); keys (h, 20, 20); } },
        { "a pattern chosen while playing, switched at a bar line", 512, [] (PlaybackHarness& h) { h.host.report (3.5, 150.0, true); h.setParameter (tavro::parameters::pattern.id, 1.0f); } },
        { "program changes at many samples", 512, [] (PlaybackHarness& h) { programs (h, 300, 1); } },
        { "more program changes than a block takes", 1024, [] (PlaybackHarness& h) { programs (h, 1000, 1); } },
        { "an empty pattern", 512, parameter (tavro::parameters::pattern.id, 6.0f) },
        { "the chain", 512, [] (PlaybackHarness& h) { h.setParameter (tavro::parameters::pattern.id, 0.0f); h.setParameter (tavro::parameters::chain.id, 1.0f); } },
        { "the chain across an entry's end", 700, hostAt (15.5, true) },
        { "the chain located, with program changes", 333, [] (PlaybackHarness& h) { h.host.report (40.25, 150.0, true); programs (h, 8, 40); } },
        { "the chain in short blocks", 16, hostAt (47.99, true) },
        { "the chain on the local transport", 512, [] (PlaybackHarness& h) { h.processor.requestTransport (TavroProcessor::TransportRequest::play); } },
        { "the chain stopped", 512, request (TavroProcessor::TransportRequest::stop) },
        { "the chain off again", 512, [] (PlaybackHarness& h) { h.processor.requestTransport (TavroProcessor::TransportRequest::followHost); h.host.report (3.0, 150.0, true); h.setParameter (tavro::parameters::chain.id, 0.0f); } },
    };

    // The whole sequence runs once per wrapper type, each time on a fresh harness.
    for (const auto format : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_LV2 })
    {
        PlaybackHarness h (48000.0, format);
        // Pattern A is the busiest phrase and B the other one. The chain plays A once, then B
        // twice.
        vn::PatternBank bank = vn::PatternBank::holding (busy);
        bank.patterns[1] = other;
        bank.filled[1] = true;
        bank.chain[0] = { 0, 1 };
        bank.chain[1] = { 1, 2 };
        bank.chainLength = 2;
        ASSERT_TRUE (h.processor.setBank (bank));
        // The 4096 samples cover the largest step, 3000, so resizing inside allocationsOfBlock
        // never grows the buffer.
        h.buffer.setSize (2, 4096);
        h.midi.ensureSize (64 * 1024); // the host owns the MIDI buffer and its room

        for (const auto& step : steps)
        {
            SCOPED_TRACE (::testing::Message() << step.what << (format == juce::AudioProcessor::wrapperType_LV2 ? " (LV2)" : ""));
            step.before (h);
            // Forty blocks per step cover later effects too, such as a switch that waits for a bar
            // line.
            for (int block = 0; block < 40; ++block)
            {
                // ASSERT stops the test at the first block that allocates, with the step's name
                // from the trace.
                ASSERT_EQ (allocationsOfBlock (h, step.numSamples), 0) << "block " << block;
                // The host's reported position moves on by the block's length before the next
                // block.
                h.advanceHost (step.numSamples);
            }
        }
    }
}

TEST (PlaybackAllocations, TheCounterSeesAllocations)
{
    // Only the new is watched. The delete comes after, so it cannot skew the count, and frees go
    // uncounted anyway.
    watched = true;
    auto* p = new int (3);
    watched = false;
    delete p;
    EXPECT_GT (allocationsWhileWatched.load(), 0);
}

#ifndef TAVRO_SANITIZED_ALLOCATOR
// This is built only where malloc and its siblings are replaced above, because a heap block comes
// from the C allocator, which operator new never sees.
TEST (PlaybackAllocations, TheCounterSeesTheFrameworksHeapBlocks)
{
    const long before = allocationsWhileWatched.load();
    watched = true;
    juce::HeapBlock<char> block (1000);
    watched = false;
    EXPECT_GT (allocationsWhileWatched.load(), before);
}
#endif

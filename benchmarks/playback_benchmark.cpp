// Speed of the audio thread's block processing at 48 kHz, as a multiple of real time:
//   stopped and silent; the heaviest phrase playing with the preview sound off; the heaviest
//   musical case (64 steps of "Diatonic sevenths", gate 95, 240 BPM) in 512- and 32-sample
//   blocks; and, on the same note events, the straightforward voice loop (all 128 notes, three
//   std::sin calls per audible voice) as the yardstick; and the heaviest case with keys played
//   in, in each MIDI input mode; and the playing cases again with the chain on (the busiest phrase
//   and a variation of it, chained), side by side with the same cases without it.
// The yardstick's benchmark also reports how many times faster the heaviest 512-sample case ran.
#include "../tests/unit/PlaybackHarness.h"
#include "../tests/unit/SequencerFixtures.h"
#include "../tests/unit/StraightforwardVoices.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int warmUpSamples = 240000; // five seconds: more than one pass of the phrase, tails overlapping

// Real-time multiple of the most recent run of the heaviest 512-sample case.
double heaviestRealTimeMultiple = 0.0;

using Clock = std::chrono::steady_clock;

double realTimeMultiple (int64_t samples, Clock::duration elapsed)
{
    return (double) samples / sampleRate / std::chrono::duration<double> (elapsed).count();
}

void reportRealTime (benchmark::State& state, int blockSize)
{
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                       benchmark::Counter::kIsRate);
}

void startTheBusiestPhrase (PlaybackHarness& h, int blockSize)
{
    h.usePhrase (busiestPhrase());
    h.setParameter (tavro::parameters::follow.id, 0.0f);
    h.processor.requestTransport (TavroProcessor::TransportRequest::play);
    h.midi.ensureSize (64 * 1024);
    h.buffer.setSize (2, blockSize, false, false, true);
}

// The busiest phrase in A and B, chained as A once and B twice, the chain on: the same notes as
// the busiest phrase alone, with the chain's place taken in every span and an entry ending every
// pass (four seconds), where the notes restart.
void chainTheBusiestPhrase (PlaybackHarness& h)
{
    auto bank = vn::PatternBank::holding (busiestPhrase());
    bank.patterns[1] = busiestPhrase();
    bank.filled[1] = true;
    bank.chain[0] = { 0, 1 };
    bank.chain[1] = { 1, 2 };
    bank.chainLength = 2;
    h.processor.setBank (bank);
    h.setParameter (tavro::parameters::chain.id, 1.0f);
}

void prepareToPlayTheBusiestPhrase (PlaybackHarness& h, int blockSize, bool chained = false)
{
    startTheBusiestPhrase (h, blockSize);
    if (chained)
        chainTheBusiestPhrase (h);
    for (int done = 0; done < warmUpSamples; done += blockSize)
        h.run (blockSize);
}

void stoppedAndSilent (benchmark::State& state)
{
    PlaybackHarness h (sampleRate);
    h.host.report (0.0, 120.0, false);
    h.midi.ensureSize (64 * 1024);
    h.buffer.setSize (2, 512);
    for (auto _ : state)
        h.processor.processBlock (h.buffer, h.midi);
    reportRealTime (state, 512);
}

// Playing the heaviest phrase for an instrument on the MIDI output only: the preview switched off
// ("monitor"), so the block costs what the sequencer and the MIDI output cost.
// With the argument 1 the chain plays.
void playingWithoutPreview (benchmark::State& state)
{
    PlaybackHarness h (sampleRate);
    h.setParameter (tavro::parameters::monitor.id, 0.0f);
    prepareToPlayTheBusiestPhrase (h, 512, state.range (0) != 0);
    for (auto _ : state)
        h.processor.processBlock (h.buffer, h.midi);
    reportRealTime (state, 512);
}

void heaviest (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    PlaybackHarness h (sampleRate);
    prepareToPlayTheBusiestPhrase (h, blockSize);

    const auto start = Clock::now();
    for (auto _ : state)
        h.processor.processBlock (h.buffer, h.midi);
    if (blockSize == 512)
        heaviestRealTimeMultiple = realTimeMultiple (state.iterations() * blockSize, Clock::now() - start);
    reportRealTime (state, blockSize);
}

// The heaviest case with the chain on.
void heaviestChained (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    PlaybackHarness h (sampleRate);
    prepareToPlayTheBusiestPhrase (h, blockSize, true);
    for (auto _ : state)
        h.processor.processBlock (h.buffer, h.midi);
    reportRealTime (state, blockSize);
}

// The heaviest case with keys played in, two in every block (at samples 100 and 300), so that
// each block plays as three spans. The first argument is the MIDI input mode (mode Off with the
// same keys is the yardstick). With the second argument 0 the key is always A2, pressed again
// and again: the shift stays -3 and the same notes sound as with the input off, only lower, so
// the difference is the cost of the input itself. With 1 the keys change every block, so the
// shift changes at every step and more distinct pitches ring at once in the preview voices.
void heaviestWithKeys (benchmark::State& state)
{
    constexpr int blockSize = 512;
    PlaybackHarness h (sampleRate);
    h.setParameter (tavro::parameters::midiInput.id, (float) state.range (0));
    const bool changing = state.range (1) != 0;
    const int keys[] = { 45, 41, 43, 40 };
    int block = 0;
    const auto playBlock = [&]
    {
        h.midi.clear();
        h.midi.addEvent (juce::MidiMessage::noteOn (1, changing ? keys[block % 4] : 45, (juce::uint8) 100), 100);
        h.midi.addEvent (changing ? juce::MidiMessage::noteOff (1, keys[(block + 3) % 4])
                                  : juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100),
                         300);
        h.processor.processBlock (h.buffer, h.midi);
        ++block;
    };

    startTheBusiestPhrase (h, blockSize);
    for (int done = 0; done < warmUpSamples; done += blockSize)
        playBlock();

    for (auto _ : state)
        playBlock();
    reportRealTime (state, blockSize);
}

// The note events of the busiest phrase, one pass of it, sample by sample.
struct EventTimeline
{
    std::vector<Played> events;
    int64_t length;

    EventTimeline()
    {
        const auto phrase = busiestPhrase();
        const double beatsPerSample = phrase.tempo / (60.0 * sampleRate);
        length = (int64_t) std::llround (phrase.length * 0.25 / beatsPerSample);
        tavro::Sequencer sequencer;
        events = playSpans (sequencer, phrase, 0.0, length, beatsPerSample);
    }
};

void straightforwardVoiceLoop (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const EventTimeline timeline;
    StraightforwardVoices voices;
    std::vector<float> out ((size_t) blockSize);
    size_t next = 0;
    int64_t now = 0;

    const auto play = [&]
    {
        for (auto& sample : out)
        {
            for (; next < timeline.events.size() && timeline.events[next].sample == now; ++next)
                voices.apply (timeline.events[next].note, timeline.events[next].velocity);
            sample = voices.render (sampleRate, 0, 0.18);
            if (++now == timeline.length)
                now = 0, next = 0;
        }
        benchmark::DoNotOptimize (out.data());
    };

    for (int done = 0; done < warmUpSamples; done += blockSize)
        play();

    const auto start = Clock::now();
    for (auto _ : state)
        play();
    const double multiple = realTimeMultiple (state.iterations() * blockSize, Clock::now() - start);

    reportRealTime (state, blockSize);
    if (heaviestRealTimeMultiple > 0.0)
        state.counters["heaviest_512_speedup"] = heaviestRealTimeMultiple / multiple;
}

} // namespace

BENCHMARK (stoppedAndSilent)->Name ("playback/stopped_silent/512")->UseRealTime();
BENCHMARK (playingWithoutPreview)->Name ("playback/playing_without_preview/512")->ArgName ("chain")->Arg (0)->Arg (1)->UseRealTime();
BENCHMARK (heaviest)->Name ("playback/heaviest")->Arg (512)->Arg (32)->UseRealTime();
BENCHMARK (heaviestChained)->Name ("playback/heaviest_chained")->Arg (512)->Arg (32)->UseRealTime();
BENCHMARK (heaviestWithKeys)->Name ("playback/heaviest_with_keys/512")->ArgNames ({ "mode", "changing" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 0 } })->Args ({ 1, 1 })->UseRealTime();
BENCHMARK (straightforwardVoiceLoop)->Name ("playback/straightforward_voice_loop/512")->UseRealTime();

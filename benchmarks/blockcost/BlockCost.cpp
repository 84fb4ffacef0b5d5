// The audio thread's cost per block as a host sees it: TAVRO's CLAP file and the floor's (an
// empty plug-in with the same stereo output, which only clears its buffer) loaded into one
// process by a host of our own and run under the same transport, at 48 kHz in 512-sample blocks.
// Each case plays five seconds, then times 5,000 blocks one by one (the host's whole process
// call, the plug-in format's wrapper included) and reports their median (`median_us`) and its
// multiple of the floor's median in the same run (`x_floor`).
//
// TAVRO's cases: stopped; the default phrase playing with the host's transport, preview sound
// off; and with the preview sounding. With TAVRO_BEFORE_CLAP naming another build's CLAP file,
// that build runs the same cases in the same run, and `identical_output` plays both builds side
// by side in every tone (and with the preview off) and fails unless every block's audio and MIDI
// agree bit for bit.
//
//     cmake --build build -j3 --target tavro_block_cost
//     TAVRO_BEFORE_CLAP=<other build>.clap taskset -c 6 build/benchmarks/tavro_block_cost
#include "ClapHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;
constexpr int warmUpBlocks = 470;   // five seconds: more than a pass of the phrase, tails overlapping
constexpr int timedBlocks = 5000;
constexpr double hostTempo = 145.0; // the default phrase's own tempo
constexpr const char* tavroId = "audio.varnel.tavro";
constexpr const char* floorId = "audio.varnel.tavro.floor";

enum class Play
{
    stopped,
    previewOff,
    previewSounding
};

// One plug-in instance under a running host transport.
struct Player
{
    std::unique_ptr<claphost::Module> module;
    std::unique_ptr<claphost::Instance> instance;
    claphost::Transport transport { hostTempo, sampleRate, 0, false };
    std::vector<claphost::MidiEvent> midi;
    std::string error;

    Player (const std::string& path, const char* id, Play play, int tone = 0)
        : module (std::make_unique<claphost::Module> (path)),
          instance (std::make_unique<claphost::Instance> (*module, id))
    {
        midi.reserve (4096);
        if (! module->error().empty())
            error = path + ": " + module->error();
        else if (instance->plugin() == nullptr || ! instance->activate (sampleRate, blockSize))
            error = path + ": the plug-in did not start";
        else if (id == tavroId)
            setUp (play, tone);
    }

    void setUp (Play play, int tone)
    {
        transport.playing = play != Play::stopped;
        setParameter ("Preview sound", play == Play::previewSounding ? 1.0 : 0.0);
        setParameter ("Preview tone", tone);
    }

    void setParameter (const char* name, double value)
    {
        const auto info = instance->parameterNamed (name);
        if (! info || ! instance->setParameter (info->id, value))
            error = std::string ("no parameter ") + name;
    }

    void processBlock()
    {
        midi.clear();
        instance->process (blockSize, transport, midi, std::vector<const clap_event_header*> {});
        transport.position += blockSize;
    }
};

double floorMedian = 0.0;

double medianOf (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

void timeBlocks (benchmark::State& state, const std::string& path, const char* id, Play play)
{
    Player player (path, id, play);
    if (! player.error.empty())
    {
        state.SkipWithError (player.error.c_str());
        return;
    }
    for (int block = 0; block < warmUpBlocks; ++block)
        player.processBlock();

    std::vector<double> microseconds;
    microseconds.reserve (timedBlocks);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        player.processBlock();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (elapsed.count());
        microseconds.push_back (elapsed.count() * 1e6);
    }

    const double median = medianOf (microseconds);
    if (id == floorId)
        floorMedian = median;
    state.counters["median_us"] = median;
    if (floorMedian > 0.0)
        state.counters["x_floor"] = median / floorMedian;
}

bool sameOutput (const Player& a, const Player& b)
{
    for (int channel = 0; channel < 2; ++channel)
        if (std::memcmp (a.instance->output (channel).data(), b.instance->output (channel).data(), blockSize * sizeof (float)) != 0)
            return false;

    return a.midi.size() == b.midi.size()
           && std::equal (a.midi.begin(), a.midi.end(), b.midi.begin(), [] (const auto& x, const auto& y)
                          { return x.sample == y.sample && x.status == y.status && x.data1 == y.data1 && x.data2 == y.data2; });
}

// A minute of the default phrase in each tone and with the preview off, through both builds.
void identicalOutput (benchmark::State& state, const std::string& before, const std::string& after)
{
    constexpr int blocksPerCase = 5625;
    int differingBlocks = 0, soundingBlocks = 0;
    for (auto _ : state)
    {
        for (const auto& [play, tone] : { std::pair { Play::previewSounding, 0 }, { Play::previewSounding, 1 },
                                          { Play::previewSounding, 2 }, { Play::previewOff, 0 } })
        {
            Player a (before, tavroId, play, tone), b (after, tavroId, play, tone);
            if (! a.error.empty() || ! b.error.empty())
            {
                state.SkipWithError ((a.error + b.error).c_str());
                return;
            }
            for (int block = 0; block < blocksPerCase; ++block)
            {
                a.processBlock();
                b.processBlock();
                differingBlocks += sameOutput (a, b) ? 0 : 1;
                soundingBlocks += a.instance->output (0)[0] != 0.0f ? 1 : 0;
            }
        }
    }
    state.counters["differing_blocks"] = differingBlocks;
    state.counters["sounding_blocks"] = soundingBlocks;
    if (differingBlocks != 0)
        state.SkipWithError ("the two builds' output differs");
}

void registerCases (const std::string& name, const std::string& path)
{
    const std::pair<const char*, Play> cases[] = { { "stopped", Play::stopped },
                                                   { "playing_preview_off", Play::previewOff },
                                                   { "playing_preview_sounding", Play::previewSounding } };
    for (const auto& [caseName, play] : cases)
        benchmark::RegisterBenchmark (("block_cost/" + name + "/" + caseName).c_str(),
                                      [path, play = play] (benchmark::State& state) { timeBlocks (state, path, tavroId, play); })
            ->Iterations (timedBlocks)
            ->UseManualTime()
            ->Unit (benchmark::kMicrosecond);
}

} // namespace

int main (int argc, char** argv)
{
    benchmark::RegisterBenchmark ("block_cost/floor", [] (benchmark::State& state)
                                  { timeBlocks (state, TAVRO_FLOOR_CLAP_FILE, floorId, Play::previewSounding); })
        ->Iterations (timedBlocks)
        ->UseManualTime()
        ->Unit (benchmark::kMicrosecond);

    const char* before = std::getenv ("TAVRO_BEFORE_CLAP");
    if (before != nullptr)
        registerCases ("before", before);
    registerCases ("after", TAVRO_CLAP_FILE);
    if (before != nullptr)
        benchmark::RegisterBenchmark ("block_cost/identical_output", [before] (benchmark::State& state)
                                      { identicalOutput (state, before, TAVRO_CLAP_FILE); })
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

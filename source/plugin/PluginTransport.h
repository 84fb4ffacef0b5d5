// The transport of one audio block and of one span of it, as the processor's block code
// (PluginPlayback.cpp, PluginPatterns.cpp) passes it around. Audio thread only; nothing outside
// the processor includes it.
#pragma once

#include "Plugin.h"

namespace tavro
{

// Where the bar lines lie, in quarter notes: every `length` from `start`, either way.
struct BarGrid
{
    double start = 0.0;
    double length = 4.0;
};

} // namespace tavro

struct TavroProcessor::HostTransport
{
    bool valid = false;
    double tempo = 0.0;
    double position = 0.0;
    bool playing = false;
    juce::Optional<int64_t> timeInSamples;
    tavro::BarGrid bars;
};

struct TavroProcessor::BlockTransport
{
    bool following;
    bool playing;
    double position;
    double tempo;
    bool usesLocalPosition;
    double beatsPerSample;
    tavro::BarGrid bars;
};

struct TavroProcessor::SpanTransport
{
    bool playing;
    double position;
};

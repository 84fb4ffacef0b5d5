// Everything that restoring a state or loading a phrase may change on a processor, taken at
// one moment so that a refusal can be shown to have changed nothing.
#pragma once

#include "Plugin.h"

#include <array>

struct ProcessorSnapshot
{
    static constexpr const char* parameterIds[] = { "follow", "monitor", "level", "tone", "midiInput" };

    std::array<float, 5> parameters {};
    vn::Melody phrase;
    int width = 0, height = 0;
    TavroProcessor::TransportRequest transport = TavroProcessor::TransportRequest::none;
    bool playing = false, localOverride = false;

    explicit ProcessorSnapshot (const TavroProcessor& p)
        : phrase (p.melody()), width (p.editorWidth.load()), height (p.editorHeight.load()),
          transport (p.transportRequest.load()), playing (p.playing.load()), localOverride (p.localOverride.load())
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            parameters[i] = p.state.getRawParameterValue (parameterIds[i])->load();
    }

    bool operator== (const ProcessorSnapshot& o) const
    {
        return parameters == o.parameters && phrase == o.phrase && width == o.width && height == o.height
            && transport == o.transport && playing == o.playing && localOverride == o.localOverride;
    }

    bool operator!= (const ProcessorSnapshot& o) const { return ! (*this == o); }
};

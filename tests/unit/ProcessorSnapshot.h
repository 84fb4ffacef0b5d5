// Everything that restoring a state or loading a phrase or a bank may change on a processor,
// taken at one moment so that a refusal can be shown to have changed nothing.
#pragma once

#include "Plugin.h"
#include "ProcessorAccess.h"

#include <array>

struct ProcessorSnapshot
{
    std::array<float, tavro::parameters::ids.size()> parameters {};
    vn::Melody phrase;
    vn::PatternBank bank;
    int32_t playingPattern = 0;
    int width = 0, height = 0;
    TavroProcessor::TransportRequest transport = TavroProcessor::TransportRequest::none;
    bool playing = false, localOverride = false;

    explicit ProcessorSnapshot (TavroProcessor& p)
        : phrase (p.melody()), bank (p.bank()), playingPattern (p.statePlayingPattern()), width (p.editorSize().width), height (p.editorSize().height),
          transport (p.pendingTransportRequest()), playing (p.playbackStatus().playing), localOverride (p.playbackStatus().localOverride)
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            parameters[i] = plainValue (p, tavro::parameters::ids[i]);
    }

    bool operator== (const ProcessorSnapshot& o) const
    {
        return parameters == o.parameters && phrase == o.phrase && bank == o.bank && playingPattern == o.playingPattern && width == o.width && height == o.height
            && transport == o.transport && playing == o.playing && localOverride == o.localOverride;
    }

    bool operator!= (const ProcessorSnapshot& o) const { return ! (*this == o); }
};

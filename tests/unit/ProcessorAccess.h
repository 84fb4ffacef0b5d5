// How tests reach the processor besides its own methods: its host parameters through the
// interface a host uses, and a processor on which a test stands in for the audio thread.
#pragma once

#include "Plugin.h"

#include <stdexcept>

// The host parameter with this id, as a host finds it.
inline juce::RangedAudioParameter& hostParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
            return *ranged;
    throw std::invalid_argument ("no parameter " + id.toStdString());
}

// Sets a parameter to a value in its own range, as a host does.
inline void setHostParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& parameter = hostParameter (processor, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

// A parameter's value in its own range.
inline float plainValue (juce::AudioProcessor& processor, const juce::String& id)
{
    const auto& parameter = hostParameter (processor, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

// A processor whose playback status a test sets, to show the editor or a restore a transport
// that no host drives. Message thread of the test, while no block is processed.
struct ReportingProcessor : TavroProcessor
{
    // Publishes the last published status with `change` applied, as the audio thread would.
    template <typename Change>
    void report (Change&& change)
    {
        auto status = playbackStatus();
        change (status);
        publishStatus (status);
    }
};

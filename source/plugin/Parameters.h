// The host parameters, declared once: each one's id, name, range, default and choice names, in
// the order the host sees them, and a typed read of their raw values for the audio thread.
// The ids, names, ranges, defaults and order are what hosts and saved states hold on to; they
// never change.
#pragma once

#include "MidiInput.h"
#include "PatternBank.h"
#include "StateFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace tavro::parameters
{

struct Switch
{
    const char* id;
    const char* name;
    bool defaultOn;
};

struct Level
{
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
};

template <size_t count>
struct Choice
{
    const char* id;
    const char* name;
    std::array<const char*, count> choices;
    int defaultIndex;

    juce::StringArray choiceNames() const { return juce::StringArray (choices.data(), (int) count); }
};

inline constexpr Switch follow { "follow", "Follow DAW", true };
inline constexpr Switch monitor { "monitor", "Preview sound", true };
inline constexpr Level level { "level", "Preview level", 0.0f, 0.5f, 0.18f };
// The order of the choices is the order of the preview voices' tone table.
inline constexpr Choice<3> tone { "tone", "Preview tone", { "Soft pluck", "Bright pluck", "Pure sine" }, 0 };
inline constexpr Choice<midiInputModeNames.size()> midiInput { "midiInput", "MIDI input", midiInputModeNames, 0 };
// The pattern of the bank that plays while the chain is off.
inline constexpr Choice<vn::patternCount> pattern { "pattern", "Pattern", vn::patternNames, 0 };
inline constexpr Switch chain { "chain", "Chain", false };

// Every parameter id, in the host's order. New parameters go at the end, where they leave the
// index of every earlier one as hosts have stored it.
inline constexpr std::array<const char*, 7> ids { follow.id, monitor.id, level.id, tone.id, midiInput.id, pattern.id, chain.id };

// The parameters that states of the first release do not carry, with the release that added each.
struct Added
{
    const char* id;
    vn::StateRelease release;
};
inline constexpr std::array<Added, 3> addedAfterFirstRelease { {
    { midiInput.id, vn::StateRelease::midiInput },
    { pattern.id, vn::StateRelease::bank },
    { chain.id, vn::StateRelease::bank },
} };

// The first release whose states carry the parameter.
inline vn::StateRelease storedSince (const juce::String& id)
{
    const auto added = std::find_if (addedAfterFirstRelease.begin(), addedAfterFirstRelease.end(),
                                     [&id] (const Added& a) { return id == a.id; });
    return added != addedAfterFirstRelease.end() ? added->release : vn::StateRelease::first;
}

// The editor's tone box names the tones in its own words, one per choice of tone.
inline constexpr std::array<const char*, tone.choices.size()> toneBoxTexts { "Soft lead", "Bright lead", "Pure sine" };

} // namespace tavro::parameters

namespace tavro
{

// The parameters' current values, typed, read from the raw values of the processor's parameter
// tree (looked up once, so that a read only loads an atomic). Any thread; the audio thread
// reads them once per block.
class ParameterValues
{
public:
    explicit ParameterValues (juce::AudioProcessorValueTreeState& state)
        : followValue (*state.getRawParameterValue (parameters::follow.id)),
          monitorValue (*state.getRawParameterValue (parameters::monitor.id)),
          levelValue (*state.getRawParameterValue (parameters::level.id)),
          toneValue (*state.getRawParameterValue (parameters::tone.id)),
          midiInputValue (*state.getRawParameterValue (parameters::midiInput.id)),
          patternValue (*state.getRawParameterValue (parameters::pattern.id)),
          chainValue (*state.getRawParameterValue (parameters::chain.id))
    {
    }

    bool follow() const noexcept { return followValue.load() > 0.5f; }
    bool monitor() const noexcept { return monitorValue.load() > 0.5f; }
    float level() const noexcept { return levelValue.load(); }
    int tone() const noexcept { return (int) toneValue.load(); }
    MidiInputMode midiInput() const noexcept { return (MidiInputMode) (int32_t) midiInputValue.load(); }
    // Always a pattern of the bank.
    int pattern() const noexcept { return std::clamp ((int) patternValue.load(), 0, vn::patternCount - 1); }
    bool chain() const noexcept { return chainValue.load() > 0.5f; }

private:
    const std::atomic<float>& followValue;
    const std::atomic<float>& monitorValue;
    const std::atomic<float>& levelValue;
    const std::atomic<float>& toneValue;
    const std::atomic<float>& midiInputValue;
    const std::atomic<float>& patternValue;
    const std::atomic<float>& chainValue;
};

} // namespace tavro

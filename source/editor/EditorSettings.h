// The fifteen setting controls of the editor: captions, tooltips, choice items, slider ranges
// and the phrase field each one shows. Shared by the editor's construction, its refresh of the
// controls and its reading of them. Constant data only; any thread.
#pragma once

#include "Melody.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace tavro
{

namespace editorSettings
{

struct Text
{
    const char* caption;
    const char* tooltip;
};

// In the order of the editor's settingLabels: eight choice boxes, six sliders, the seed.
inline constexpr std::array<Text, 15> texts {{
    { "ROOT NOTE", "Root note for the entire melody." },
    { "REGISTER", "Low, middle or high register. Note labels use C4 = MIDI 60." },
    { "SCALE", "Pitch collection used by generation and editing." },
    { "HARMONY", "Add scale-based voices to each melody note." },
    { "CHORD PROGRESSION", "Chord movement used when you generate the next phrase." },
    { "PHRASE LENGTH", "One, two or four bars in 4/4, with sixteenth-note steps." },
    { "MELODY CONTOUR", "Pitch movement used by the next generation." },
    { "PITCH RANGE", "Number of octaves available to the melody." },
    { "NOTE DENSITY", "How many notes the next generation contains." },
    { "ACCENTS", "Chance of louder notes in the next generation." },
    { "LEGATO / SLIDES", "Chance of overlapping notes. Your synth must support legato for glide." },
    { "NOTE LENGTH", "Duration of existing notes as a percentage of one step." },
    { "SWING", "Delay alternate steps for a swung groove." },
    { "MANUAL TEMPO", "Used when DAW tempo sync is unavailable or switched off." },
    { "SEED", "Reproducible generation number. Generate and Variation advance it." },
}};

inline constexpr int boxCount = 8;
inline constexpr int sliderCount = 6;
inline constexpr int seedIndex = boxCount + sliderCount;

inline constexpr std::array<int32_t vn::Melody::*, boxCount> boxFields {
    &vn::Melody::key, &vn::Melody::octave, &vn::Melody::scale, &vn::Melody::harmony,
    &vn::Melody::progression, &vn::Melody::length, &vn::Melody::style, &vn::Melody::range,
};

inline constexpr int lengthBox = 5;
inline constexpr int rangeBox = 7;

// Item id that a choice box shows for a field value, and the value an item id stands for.
constexpr int idForValue (int box, int value) noexcept
{
    return box == lengthBox ? vn::idForLength (value) : box == rangeBox ? value : value + 1;
}

constexpr int valueForId (int box, int id) noexcept
{
    return box == lengthBox ? vn::lengthForId (id) : box == rangeBox ? id : id - 1;
}

template <typename Names>
juce::StringArray namesOf (const Names& names)
{
    juce::StringArray items;
    for (const auto& name : names)
        items.add (name);
    return items;
}

template <typename Entries>
juce::StringArray entryNamesOf (const Entries& entries)
{
    juce::StringArray items;
    for (const auto& entry : entries)
        items.add (entry.name);
    return items;
}

inline std::array<juce::StringArray, boxCount> choiceItems()
{
    return { namesOf (vn::keyNames), namesOf (vn::registerNames), entryNamesOf (vn::melodyScales),
             namesOf (vn::harmonyNames), entryNamesOf (vn::melodyProgressions), namesOf (vn::lengthNames),
             namesOf (vn::styleNames), namesOf (vn::rangeNames) };
}

struct SliderSetting
{
    int32_t vn::Melody::*field;
    int minimum;
    int maximum;
};

inline constexpr std::array<SliderSetting, sliderCount> sliders {{
    { &vn::Melody::density, 10, 100 },
    { &vn::Melody::accents, 0, 100 },
    { &vn::Melody::slides, 0, 100 },
    { &vn::Melody::gate, 10, 95 },
    { &vn::Melody::swing, 0, 60 },
    { &vn::Melody::tempo, vn::slowestTempo, vn::fastestTempo },
}};

inline constexpr int tempoSlider = 5;

} // namespace editorSettings

} // namespace tavro

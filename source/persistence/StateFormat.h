// The plug-in's state block, the bytes a host saves and restores: the host parameters, the editor
// size and the phrase, as XML text behind a small binary header. Plain functions of any thread;
// the caller owns what they read and write.
//
// Reading is all or nothing: every check runs on copies before the caller changes anything, and
// nothing is clamped or repaired.
#pragma once

#include "Melody.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vn
{

// The remembered size of the editor window. The limits are the sizes the editor can take, which
// are also the only sizes a state may carry.
struct EditorSize
{
    static constexpr int32_t defaultWidth = 1080, defaultHeight = 936;
    static constexpr int32_t minWidth = 720, minHeight = 624;
    static constexpr int32_t maxWidth = 1800, maxHeight = 1560;

    int32_t width = defaultWidth;
    int32_t height = defaultHeight;

    bool operator== (const EditorSize& o) const noexcept { return width == o.width && height == o.height; }
    bool operator!= (const EditorSize& o) const noexcept { return ! (*this == o); }
};

// What a state may hold for one host parameter: the values it can take, the value a state
// without it restores, and whether states of the first release carry it.
struct StoredParameter
{
    juce::String id;
    double minimum;
    double maximum;
    double defaultValue;
    bool wholeNumbers;
    bool inFirstRelease;
};

struct StateContents
{
    // The parameters as the framework's parameter tree holds them: one PARAM child each.
    juce::ValueTree parameters;
    EditorSize editor;
    Melody phrase;
};

// The block for `contents`; the editor size is kept within the limits the reader accepts, so
// that no stored size can make a whole state unreadable.
juce::MemoryBlock writeStateBlock (const StateContents& contents);

// The contents of a block when every part of it is valid for `parameters`, which lists every
// host parameter; none otherwise.
std::optional<StateContents> readStateBlock (const void* data, int size, const std::vector<StoredParameter>& parameters);

} // namespace vn

// The plug-in's state block, the bytes a host saves and restores: the host parameters, the editor
// size, the bank and the pattern that plays, as XML text behind a small binary header. Plain functions of any thread;
// the caller owns what they read and write.
//
// Reading is all or nothing: every check runs on copies before the caller changes anything, and
// nothing is clamped or repaired.
#pragma once

#include "PatternBank.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vn
{

// The largest state block read; a whole bank fits with room to spare.
inline constexpr int maxStateBytes = 262144;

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

// The releases whose states differ, oldest first. A state of each carries the parameters of
// its own and every earlier release; those before the bank carry one phrase (a MELODY child),
// which restores as pattern A of a bank with nothing else, the chain off and A playing.
enum class StateRelease : int32_t
{
    first,
    midiInput,
    bank
};

// What a state may hold for one host parameter: the values it can take, the value a state
// without it restores, and the first release whose states carry it.
struct StoredParameter
{
    juce::String id;
    double minimum;
    double maximum;
    double defaultValue;
    bool wholeNumbers;
    StateRelease since;
};

struct StateContents
{
    // The parameters as the framework's parameter tree holds them: one PARAM child each.
    juce::ValueTree parameters;
    EditorSize editor;
    PatternBank bank;
    // The pattern that played when the state was saved, empty or not.
    int32_t playingPattern = 0;
};

// The block for `contents`; the editor size is kept within the limits the reader accepts, so
// that no stored size can make a whole state unreadable.
juce::MemoryBlock writeStateBlock (const StateContents& contents);

// The contents of a block when every part of it is valid for `parameters`, which lists every
// host parameter; none otherwise.
std::optional<StateContents> readStateBlock (const void* data, int size, const std::vector<StoredParameter>& parameters);

} // namespace vn

// Keeps an LV2 host's transport position between the blocks in which the host sends it.
//
// LV2 hosts report the position only when their transport changes, and the framework's LV2
// wrapper forgets it after that one block; following such a host needs the last report,
// advanced by every block played since, at the reported tempo. Hosts that give a sample
// position but no musical one get a musical position derived from it at their tempo (exact
// while the tempo stays constant).
//
// Audio thread only; no allocation, no locks.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavro
{

class HostPositionHold
{
public:
    using Position = juce::AudioPlayHead::PositionInfo;

    // `sent` is what the host reported for this block, if anything; the result is the
    // position of the block's first sample as far as it is known.
    juce::Optional<Position> positionForBlock (const juce::Optional<Position>& sent, double sampleRate, int numSamples) noexcept;

private:
    juce::Optional<Position> last;
};

} // namespace tavro

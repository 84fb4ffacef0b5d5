// Keeps an LV2 host's transport position between the blocks in which the host sends it.
//
// LV2 hosts report the position only when their transport changes, and the framework's LV2
// wrapper forgets it after that one block; following such a host needs the last report,
// advanced by every block played since, at the reported tempo. Many hosts give no beat count
// (time:beat) but the bar and the beat inside it, which stay right across tempo changes; the
// framework passes on the bar and the time signature but drops the beat inside the bar, so the
// plug-in's LV2 entry point hands that over separately. Only a host that gives neither gets a
// musical position derived from its sample position at its tempo (exact while the tempo has
// never changed).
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

    // The beat inside the bar (time:barBeat) of the host's last position report in the coming
    // block; it belongs to the report that the next positionForBlock receives.
    void setSentBarBeat (juce::Optional<double> barBeat) noexcept;

    // `sent` is what the host reported for this block, if anything; the result is the
    // position of the block's first sample as far as it is known.
    juce::Optional<Position> positionForBlock (const juce::Optional<Position>& sent, double sampleRate, int numSamples) noexcept;

private:
    juce::Optional<Position> last;  // audio thread
    juce::Optional<double> sentBarBeat;  // audio thread (the LV2 entry point, then the block)
};

} // namespace tavro

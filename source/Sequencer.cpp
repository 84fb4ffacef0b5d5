/*
 * Clears the block's events and records the next expected start beat and the play state.
 */
#include "Sequencer.h"

namespace tavro
{

void Sequencer::process (const vn::Melody&, double startBeat, double beatsPerSample, int numSamples, bool playing) noexcept
{
    eventCount = 0;
    expectedPosition = startBeat + numSamples * beatsPerSample;
    wasPlaying = playing;
    restart = false;
}

} // namespace tavro

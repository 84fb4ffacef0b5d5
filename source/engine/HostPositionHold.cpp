#include "HostPositionHold.h"

namespace tavro
{

namespace
{

double beatsPerSample (double bpm, double sampleRate) noexcept
{
    return bpm / (60.0 * sampleRate);
}

HostPositionHold::Position withMusicalPosition (HostPositionHold::Position position, double sampleRate) noexcept
{
    const auto samples = position.getTimeInSamples();
    const auto bpm = position.getBpm();
    if (! position.getPpqPosition() && samples && bpm)
        position.setPpqPosition ((double) *samples * beatsPerSample (*bpm, sampleRate));
    return position;
}

void advance (HostPositionHold::Position& position, int numSamples, double sampleRate) noexcept
{
    const auto ppq = position.getPpqPosition();
    const auto bpm = position.getBpm();
    if (ppq && bpm)
        position.setPpqPosition (*ppq + numSamples * beatsPerSample (*bpm, sampleRate));
}

} // namespace

juce::Optional<HostPositionHold::Position> HostPositionHold::positionForBlock (const juce::Optional<Position>& sent,
                                                                               double sampleRate,
                                                                               int numSamples) noexcept
{
    if (sent)
        last = withMusicalPosition (*sent, sampleRate);

    const auto current = last;
    if (last && last->getIsPlaying())
        advance (*last, numSamples, sampleRate);
    return current;
}

} // namespace tavro

#include "HostPositionHold.h"

#include <cmath>

namespace tavro
{

namespace
{

double beatsPerSample (double bpm, double sampleRate) noexcept
{
    return bpm / (60.0 * sampleRate);
}

// Bars and beats count in the time signature's beat unit; positions count quarter notes.
double quarterNotes (double beats, const juce::AudioPlayHead::TimeSignature& signature) noexcept
{
    return beats * 4.0 / signature.denominator;
}

double positionFromBar (const HostPositionHold::Position& position, double barBeat) noexcept
{
    const auto signature = *position.getTimeSignature();
    const auto beats = (double) *position.getBarCount() * signature.numerator + barBeat;
    return quarterNotes (beats, signature);
}

juce::Optional<double> positionFromSampleTime (const HostPositionHold::Position& position, double sampleRate) noexcept
{
    const auto samples = position.getTimeInSamples();
    const auto bpm = position.getBpm();
    if (samples && bpm)
        return (double) *samples * beatsPerSample (*bpm, sampleRate);
    return juce::nullopt;
}

// A position from the sample time that lies within the host's rounding of its bar and beat is
// the exact one of which the bar and beat are the rounded form; one further off tells of a
// tempo change since the start.
double positionFromBarAndSampleTime (const HostPositionHold::Position& position, double barBeat, double sampleRate) noexcept
{
    const auto fromBar = positionFromBar (position, barBeat);
    const auto fromSampleTime = positionFromSampleTime (position, sampleRate);
    if (fromSampleTime && std::abs (*fromSampleTime - fromBar) <= hostBeatResolution)
        return *fromSampleTime;
    return fromBar;
}

bool usableSignature (const juce::Optional<juce::AudioPlayHead::TimeSignature>& signature) noexcept
{
    return signature && signature->numerator > 0 && signature->denominator > 0;
}

HostPositionHold::Position withMusicalPosition (HostPositionHold::Position position,
                                                const juce::Optional<double>& barBeat,
                                                double sampleRate) noexcept
{
    if (position.getPpqPosition())
        return position;

    if (barBeat && position.getBarCount() && usableSignature (position.getTimeSignature()))
        position.setPpqPosition (positionFromBarAndSampleTime (position, *barBeat, sampleRate));
    else
        position.setPpqPosition (positionFromSampleTime (position, sampleRate));
    return position;
}

// The held position stands for the next block's first sample in every respect: a sample time
// left at the report's would tell the processor that the host's clock jumped back, and it
// would take the host's rounding in the next report for a jump in the music.
void advance (HostPositionHold::Position& position, int numSamples, double sampleRate) noexcept
{
    const auto ppq = position.getPpqPosition();
    const auto bpm = position.getBpm();
    if (ppq && bpm)
        position.setPpqPosition (*ppq + numSamples * beatsPerSample (*bpm, sampleRate));

    if (const auto samples = position.getTimeInSamples())
        position.setTimeInSamples (*samples + numSamples);
    if (const auto seconds = position.getTimeInSeconds())
        position.setTimeInSeconds (*seconds + numSamples / sampleRate);
}

} // namespace

void HostPositionHold::setSentBarBeat (juce::Optional<double> barBeat) noexcept
{
    sentBarBeat = barBeat;
}

juce::Optional<HostPositionHold::Position> HostPositionHold::positionForBlock (const juce::Optional<Position>& sent,
                                                                               double sampleRate,
                                                                               int numSamples) noexcept
{
    if (sent)
        last = withMusicalPosition (*sent, sentBarBeat, sampleRate);
    sentBarBeat = juce::nullopt;

    const auto current = last;
    if (last && last->getIsPlaying())
        advance (*last, numSamples, sampleRate);
    return current;
}

} // namespace tavro

#include "HostPositionHold.h"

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

void setPositionFromBar (HostPositionHold::Position& position, double barBeat) noexcept
{
    const auto signature = *position.getTimeSignature();
    const auto beats = (double) *position.getBarCount() * signature.numerator + barBeat;
    position.setPpqPosition (quarterNotes (beats, signature));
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
    {
        setPositionFromBar (position, *barBeat);
        return position;
    }

    const auto samples = position.getTimeInSamples();
    const auto bpm = position.getBpm();
    if (samples && bpm)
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

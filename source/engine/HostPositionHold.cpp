#include "HostPositionHold.h"

#include <cmath>

namespace tavro
{

namespace
{

using BarReadings = HostPositionHold::BarReadings;
using BeatFraction = HostPositionHold::BeatFraction;

double beatsPerSample (double bpm, double sampleRate) noexcept
{
    return bpm / (60.0 * sampleRate);
}

bool withinHostRounding (double position, double reported) noexcept
{
    return std::abs (position - reported) <= hostBeatResolution;
}

// Bars and beats count in the time signature's beat unit; positions count quarter notes.
double quarterNotes (double beats, const juce::AudioPlayHead::TimeSignature& signature) noexcept
{
    return beats * 4.0 / signature.denominator;
}

BarReadings readBar (const HostPositionHold::Position& position, double barBeat) noexcept
{
    const auto signature = *position.getTimeSignature();
    const auto wholeBeats = std::floor (barBeat);
    const auto fraction = barBeat - wholeBeats;
    const auto beatStart = quarterNotes ((double) *position.getBarCount() * signature.numerator + wholeBeats, signature);
    return { beatStart + quarterNotes (fraction, signature), beatStart + fraction };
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
double positionFromBarAndSampleTime (const HostPositionHold::Position& position, const BarReadings& readings,
                                     BeatFraction fraction, double sampleRate) noexcept
{
    const auto fromBar = fraction == BeatFraction::inQuarterNotes ? readings.inQuarterNotes : readings.inBeats;
    const auto fromSampleTime = positionFromSampleTime (position, sampleRate);
    if (! fromSampleTime)
        return fromBar;
    if (withinHostRounding (*fromSampleTime, fromBar)
        || (fraction == BeatFraction::unknown && withinHostRounding (*fromSampleTime, readings.inQuarterNotes)))
        return *fromSampleTime;
    return fromBar;
}

bool usableSignature (const juce::Optional<juce::AudioPlayHead::TimeSignature>& signature) noexcept
{
    return signature && signature->numerator > 0 && signature->denominator > 0;
}

juce::Optional<BarReadings> barReadingsOf (const HostPositionHold::Position& position, const juce::Optional<double>& barBeat) noexcept
{
    if (barBeat && std::isfinite (*barBeat) && position.getBarCount() && usableSignature (position.getTimeSignature()))
        return readBar (position, *barBeat);
    return juce::nullopt;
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

double unroundedPosition (double reported, const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept
{
    const auto fromSampleTime = positionFromSampleTime (position, sampleRate);
    return fromSampleTime && withinHostRounding (*fromSampleTime, reported) ? *fromSampleTime : reported;
}

void HostPositionHold::setSentBarBeat (juce::Optional<double> barBeat) noexcept
{
    sentBarBeat = barBeat;
}

// Between two reports of a host whose clock ran on at one tempo, the position moved on by
// exactly the samples played; of the two readings of its bar and beat, the one that moved on
// by as much is the host's. Twice the rounding allows for the rounding of both reports.
void HostPositionHold::learnBeatFraction (const Position& sent, const juce::Optional<BarReadings>& readings,
                                          double sampleRate) noexcept
{
    const auto time = sent.getTimeInSamples();
    const auto bpm = sent.getBpm();
    const auto heldTime = last ? last->getTimeInSamples() : juce::nullopt;
    const bool ranOn = readings && lastBarReport && heldTime && last->getIsPlaying() && sent.getIsPlaying() && time && bpm
                       && *time == *heldTime && *bpm == lastBarReport->bpm;
    if (! ranOn)
        return;

    const auto played = (double) (*time - lastBarReport->timeInSamples) * beatsPerSample (*bpm, sampleRate);
    const auto movedOnBy = [played] (double now, double before)
    { return std::abs (now - before - played) <= 2.0 * hostBeatResolution; };
    const bool inBeats = movedOnBy (readings->inBeats, lastBarReport->readings.inBeats);
    const bool inQuarterNotes = movedOnBy (readings->inQuarterNotes, lastBarReport->readings.inQuarterNotes);
    if (inBeats != inQuarterNotes)
        beatFraction = inBeats ? BeatFraction::inBeats : BeatFraction::inQuarterNotes;
}

HostPositionHold::Position HostPositionHold::withMusicalPosition (Position position, const juce::Optional<BarReadings>& readings,
                                                                 double sampleRate) const noexcept
{
    if (position.getPpqPosition())
        return position;

    if (readings)
        position.setPpqPosition (positionFromBarAndSampleTime (position, *readings, beatFraction, sampleRate));
    else
        position.setPpqPosition (positionFromSampleTime (position, sampleRate));
    return position;
}

juce::Optional<HostPositionHold::Position> HostPositionHold::positionForBlock (const juce::Optional<Position>& sent,
                                                                               double sampleRate,
                                                                               int numSamples) noexcept
{
    if (sent)
    {
        const auto readings = barReadingsOf (*sent, sentBarBeat);
        learnBeatFraction (*sent, readings, sampleRate);
        last = withMusicalPosition (*sent, readings, sampleRate);

        const auto time = sent->getTimeInSamples();
        const auto bpm = sent->getBpm();
        lastBarReport = juce::nullopt;
        if (readings && time && bpm)
            lastBarReport = BarReport { *time, *bpm, *readings };
    }
    sentBarBeat = juce::nullopt;

    const auto current = last;
    if (last && last->getIsPlaying())
        advance (*last, numSamples, sampleRate);
    return current;
}

} // namespace tavro

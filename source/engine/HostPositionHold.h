// Keeps an LV2 host's transport position between the blocks in which the host sends it.
//
// LV2 hosts report the position only when their transport changes, and the framework's LV2
// wrapper forgets it after that one block; following such a host needs the last report,
// advanced by every block played since, at the reported tempo. Many hosts give no beat count
// (time:beat) but the bar and the beat inside it, which stay right across tempo changes; the
// framework passes on the bar and the time signature but drops the beat inside the bar, so the
// plug-in's LV2 entry point hands that over separately. The bar and beat come rounded by some
// hosts, while the sample position at the host's tempo is exact as long as the tempo has never
// changed: where the two agree to within the host's rounding, the sample position gives the
// exact beat; elsewhere the bar and beat do. A host that gives neither gets the position from
// its sample position at its tempo.
//
// The whole beats inside the bar count the meter's beat unit, but not every host counts the
// part of a beat in it: a known host adds the quarter notes since the beat started (its ticks
// are quarter-note ticks whatever the meter), which in 6/8 reads as half the position inside
// each eighth. Both readings agree in x/4 meters. Consecutive reports while the host's clock
// runs on at one tempo tell which one the host uses; until then the sample position is taken
// where it agrees with either, and the bar and beat are read as time:barBeat is defined.
//
// Audio thread only; no allocation, no locks.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tavro
{

// The coarsest beat position a known host reports: it rounds to 1/1920 of a quarter note, up
// to 12 samples at 128 BPM and 48 kHz.
inline constexpr double hostBeatResolution = 1.0 / 1920.0;

// The exact beat position of which a host's `reported` one may be the rounded form: that of its
// sample time at its tempo where the two agree within the host's rounding, as they do while the
// tempo has not changed since the start; elsewhere `reported` itself.
double unroundedPosition (double reported, const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept;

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

    // How a host counts the part of a beat inside time:barBeat.
    enum class BeatFraction
    {
        unknown,
        inBeats,        // of the meter's beat unit, as time:barBeat is defined
        inQuarterNotes  // whatever the meter's beat unit
    };

    // The position of a report's bar and beat inside it in quarter notes, read both ways.
    struct BarReadings
    {
        double inBeats;
        double inQuarterNotes;
    };

private:
    struct BarReport
    {
        int64_t timeInSamples;
        double bpm;
        BarReadings readings;
    };

    void learnBeatFraction (const Position& sent, const juce::Optional<BarReadings>& readings, double sampleRate) noexcept;
    Position withMusicalPosition (Position position, const juce::Optional<BarReadings>& readings, double sampleRate) const noexcept;

    juce::Optional<Position> last;  // audio thread
    juce::Optional<double> sentBarBeat;  // audio thread (the LV2 entry point, then the block)
    juce::Optional<BarReport> lastBarReport;  // audio thread
    BeatFraction beatFraction = BeatFraction::unknown;  // audio thread
};

} // namespace tavro

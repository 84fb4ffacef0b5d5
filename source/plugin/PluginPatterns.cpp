// Which pattern of the bank plays: the one last chosen by the "pattern" parameter or a program
// change, taken at once while stopped and at the next bar line while playing; or, while the
// chain is on, the one at the chain's place for the position. Everything here runs on the audio
// thread.
#include "PluginTransport.h"

#include <algorithm>
#include <cmath>

namespace
{

// As the sequencer places its events: a position lands on the first sample at or after it.
constexpr double boundarySlack = 1e-7; // in samples

// A host that rounds its positions may report a bar line as lying just before a choice made on
// it; such a choice still takes that bar line, at once.
constexpr double lateChoiceReach = 2.0 * tavro::hostBeatResolution;

// Far enough for any block, near enough to add to a sample count.
constexpr double farSamples = 1 << 30;

} // namespace

bool TavroProcessor::chainActive() const noexcept
{
    return values.chain() && playbackBank.chainLength > 0;
}

// Outside the chain: another pattern is chosen, or the chosen one plays from a chain entry's start
// and returns to the song's grid at the next bar line.
bool TavroProcessor::switchWaits() const noexcept
{
    return chosenPattern != playingPattern || playOrigin != 0.0;
}

// Only a change of the parameter's value chooses, so that a program change is not overruled by
// a parameter that merely keeps its value.
void TavroProcessor::takePatternParameter() noexcept
{
    const int parameter = values.pattern();
    if (parameter != lastPatternParameter)
        chosenPattern = parameter;
    lastPatternParameter = parameter;
}

// A restored state's playing pattern plays at once, as the chosen one, whatever plays now.
int32_t TavroProcessor::takeRestoredPattern() noexcept
{
    const auto restored = restoredPattern.load();
    if (vn::PatternBank::validPattern (restored))
    {
        chosenPattern = restored;
        chainPlace = {};
        playPattern (restored, 0.0);
    }
    return restored;
}

void TavroProcessor::settleRestoredPattern (int32_t taken) noexcept
{
    if (vn::PatternBank::validPattern (taken))
        restoredPattern.compare_exchange_strong (taken, tavro::PlaybackStatus::noPattern);
}

void TavroProcessor::playPattern (int pattern, double origin) noexcept
{
    if (pattern != playingPattern || origin != playOrigin)
        sequencer.restart = true; // as at a changed phrase: the notes under way end here
    playingPattern = pattern;
    playOrigin = origin;
}

namespace
{

// Samples from the span's start to the first sample at or after `beat`.
double samplesUntil (double beat, double spanPosition, double beatsPerSample) noexcept
{
    return std::clamp (std::ceil ((beat - spanPosition) / beatsPerSample - boundarySlack), 0.0, farSamples);
}

// The first bar line from the span's start, or from just before it: within the sample before
// it, of which the span's first sample is the first at or after the line, or within a host's
// rounding.
double firstBarLine (double spanPosition, double beatsPerSample, const tavro::BarGrid& bars) noexcept
{
    const double reach = std::max (lateChoiceReach, beatsPerSample);
    return bars.start + std::ceil ((spanPosition - reach - bars.start) / bars.length) * bars.length;
}

} // namespace

// The chain's place for a position; half a sample on from a span's start, so that a span that
// starts on an entry's end plays the next entry. A position inside the entry of the last place
// keeps it and only moves on through its passes: the place is asked for in every span, and
// looking it up through the chain cost a tenth of a quiet block.
void TavroProcessor::followChain (double position) noexcept
{
    const bool inEntry = chainPlace.entry >= 0 && position >= chainPlace.entryStart && position < chainPlace.entryEnd;
    if (! inEntry)
    {
        chainPlace = vn::chainPlaceAt (playbackBank, position);
        return;
    }

    const auto& entry = playbackBank.chain[(size_t) chainPlace.entry];
    const double patternLength = playbackBank.patterns[(size_t) entry.pattern].quarterNotes();
    const double fromEntryStart = position - chainPlace.entryStart;
    chainPlace.repeat = std::min (entry.repeats - 1, (int) (fromEntryStart / patternLength));
    chainPlace.patternPosition = fromEntryStart - chainPlace.repeat * patternLength;
}

// The pattern for the span that starts at `sample`: the program changes up to that sample taken.
void TavroProcessor::choosePatternAt (int sample, const SpanTransport& span, const BlockTransport& transport) noexcept
{
    for (; programEventsApplied < programEventCount && programEvents[(size_t) programEventsApplied].sample <= sample;
         ++programEventsApplied)
        chosenPattern = programEvents[(size_t) programEventsApplied].pattern;

    if (! span.playing)
    {
        chainPlace = {};
        playPattern (chosenPattern, 0.0);
        return;
    }

    if (chainActive())
    {
        followChain (span.position + 0.5 * transport.beatsPerSample);
        playPattern (chainPlace.pattern, chainPlace.entryStart);
        return;
    }

    chainPlace = {};
    if (switchWaits()
        && samplesUntil (firstBarLine (span.position, transport.beatsPerSample, transport.bars), span.position, transport.beatsPerSample) == 0.0)
        playPattern (chosenPattern, 0.0);
}

// The sample after `sample` where another pattern may take over: the next program change, the
// end of the chain entry that plays, or the next bar line while a switch waits.
int TavroProcessor::nextPatternChangeAfter (int sample, const SpanTransport& span, const BlockTransport& transport) const noexcept
{
    double next = programEventsApplied < programEventCount ? programEvents[(size_t) programEventsApplied].sample : farSamples;
    if (span.playing)
    {
        const auto& bars = transport.bars;
        if (chainPlace.entry >= 0)
        {
            next = std::min (next, sample + samplesUntil (chainPlace.entryEnd, span.position, transport.beatsPerSample));
        }
        else if (switchWaits())
        {
            auto line = firstBarLine (span.position, transport.beatsPerSample, bars);
            if (samplesUntil (line, span.position, transport.beatsPerSample) == 0.0)
                line += bars.length;
            next = std::min (next, sample + samplesUntil (line, span.position, transport.beatsPerSample));
        }
    }
    // A place rounded onto the span's own start must not stop the block from moving on.
    return (int) std::max (next, sample + 1.0);
}

void TavroProcessor::addPatternStatus (tavro::PlaybackStatus& blockStatus) const noexcept
{
    constexpr auto none = tavro::PlaybackStatus::noPattern;
    const bool chainPlays = chainPlace.entry >= 0;
    blockStatus.playingPattern = playingPattern;
    blockStatus.pendingPattern = ! chainPlays && chosenPattern != playingPattern ? chosenPattern : none;
    blockStatus.chainEntry = chainPlays ? chainPlace.entry : none;
    blockStatus.chainPass = chainPlays ? std::max (0, chainPlace.repeat) : 0;
}

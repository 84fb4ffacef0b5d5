#include "Sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavro
{

namespace
{

constexpr double jumpTolerance = 2.1;          // in samples
constexpr double boundarySlack = 1e-7;         // in samples

// The first sample at or after `beats`, saturated so that absurd tempi cannot overflow.
int32_t firstSampleAt (double beats, double beatsPerSample) noexcept
{
    const double sample = std::ceil (beats / beatsPerSample - boundarySlack);
    constexpr double lowest = (double) std::numeric_limits<int32_t>::min();
    constexpr double highest = (double) std::numeric_limits<int32_t>::max();
    return (int32_t) std::clamp (sample, lowest, highest);
}

// Cheap test that skips steps far from the span. Generous: a step's notes start no earlier
// than its grid time and end no later than the next grid time plus swing and slide overlap.
bool stepMayTouchSpan (const vn::Melody& phrase, int step, double spanStart, double spanEnd, double beatsPerSample) noexcept
{
    const double margin = vn::stepQuarterNotes + 2.0 * beatsPerSample;
    const double earliestOn = vn::stepQuarterNotes * step;
    const double latestOff = vn::stepQuarterNotes * (step + 1) + phrase.swing * vn::quarterNotesPerStepPercent
                           + vn::slideOverlapQuarterNotes;
    return latestOff + margin >= spanStart && earliestOn - margin <= spanEnd;
}

} // namespace

void Sequencer::process (const vn::Melody& phrase, double startBeat, double beatsPerSample, int numSamples, bool playing) noexcept
{
    eventCount = 0;

    const bool fresh = restart || ! wasPlaying || std::abs (startBeat - expectedPosition) > jumpTolerance * beatsPerSample;

    if (fresh || ! playing)
        endSoundingNotes();

    if (numSamples > 0 && beatsPerSample > 0.0 && playing && phrase.valid())
        addPhraseEvents (phrase, { startBeat, beatsPerSample, numSamples, fresh });

    sortEvents();
    dropSilentNoteOffs();

    expectedPosition = startBeat + numSamples * beatsPerSample;
    wasPlaying = playing;
    restart = false;
}

void Sequencer::append (int32_t sample, int32_t note, int32_t velocity) noexcept
{
    if (eventCount < maxEvents)
        events[(size_t) eventCount++] = { sample, note, velocity };
}

void Sequencer::endSoundingNotes() noexcept
{
    for (int32_t note = 0; note < (int32_t) sounding.size(); ++note)
        if (sounding[(size_t) note])
            append (0, note, 0);
}

void Sequencer::addPhraseEvents (const vn::Melody& phrase, const Span& span) noexcept
{
    const double phraseBeats = phrase.quarterNotes();
    const double spanEnd = span.startBeat + span.numSamples * span.beatsPerSample;
    const auto first = (int64_t) std::floor (span.startBeat / phraseBeats) - 1;
    const auto last = (int64_t) std::floor (spanEnd / phraseBeats);

    for (auto repetition = first; repetition <= last; ++repetition)
    {
        const double loopStart = (double) repetition * phraseBeats;

        for (int step = 0; step < phrase.length; ++step)
        {
            if (! stepMayTouchSpan (phrase, step, span.startBeat - loopStart, spanEnd - loopStart, span.beatsPerSample))
                continue;

            int count = 0;
            const auto notes = phrase.chord (step, count);
            const int32_t velocity = phrase.velocity (step);
            const double onBeat = loopStart + phrase.stepStart (step);

            for (int i = 0; i < count; ++i)
            {
                const int note = notes[(size_t) i];
                if (note < 0 || note > 127)
                    continue;

                const double offBeat = loopStart + phrase.noteEnd (step, note);
                addNote (span, note, velocity,
                         firstSampleAt (onBeat - span.startBeat, span.beatsPerSample),
                         firstSampleAt (offBeat - span.startBeat, span.beatsPerSample));
            }
        }
    }
}

void Sequencer::addNote (const Span& span, int32_t note, int32_t velocity, int32_t on, int32_t off) noexcept
{
    const auto inSpan = [&span] (int32_t sample) { return sample >= 0 && sample < span.numSamples; };

    if (inSpan (on))
        append (on, note, velocity);
    else if (on < 0 && span.fresh && off >= 1)
        append (0, note, velocity); // already under way when playback (re)starts

    if (inSpan (off))
        append (off, note, 0);
}

void Sequencer::sortEvents() noexcept
{
    std::sort (events.begin(), events.begin() + eventCount, [] (const Event& a, const Event& b)
    {
        return a.sample != b.sample ? a.sample < b.sample : a.velocity < b.velocity;
    });
}

void Sequencer::dropSilentNoteOffs() noexcept
{
    int32_t kept = 0;
    for (int32_t i = 0; i < eventCount; ++i)
    {
        const auto event = events[(size_t) i];
        auto& isOn = sounding[(size_t) event.note];
        if (event.velocity == 0 && ! isOn)
            continue;

        isOn = event.velocity > 0;
        events[(size_t) kept++] = event;
    }
    eventCount = kept;
}

} // namespace tavro

#include "Sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// How far past the next step's grid time a step's notes may end: the swing and a slide's overlap.
double latestOffPastNextGrid (const vn::Melody& phrase) noexcept
{
    return phrase.swing * vn::quarterNotesPerStepPercent + vn::slideOverlapQuarterNotes;
}

double touchMargin (double beatsPerSample) noexcept
{
    return vn::stepQuarterNotes + 2.0 * beatsPerSample;
}

// Cheap test that skips steps far from the span. Generous: a step's notes start no earlier
// than its grid time and end no later than the next grid time plus swing and slide overlap.
bool stepMayTouchSpan (const vn::Melody& phrase, int step, double spanStart, double spanEnd, double beatsPerSample) noexcept
{
    const double margin = touchMargin (beatsPerSample);
    const double earliestOn = vn::stepQuarterNotes * step;
    const double latestOff = vn::stepQuarterNotes * (step + 1) + latestOffPastNextGrid (phrase);
    return latestOff + margin >= spanStart && earliestOn - margin <= spanEnd;
}

struct StepRange
{
    int first;
    int last;
};

// The steps that stepMayTouchSpan can accept and whose notes can also start or end between
// `newFrom` and `newTo` (see addStepEvents), solved from the same bounds on a step's notes,
// with one step more on each side so that rounding cannot leave one out; the tests themselves
// still decide. Positions are in beats from the repetition's start. A span touches a handful
// of steps, and testing all of them in every repetition cost more than the rest of a block's
// sequencing.
StepRange stepsAroundSpan (const vn::Melody& phrase, double spanStart, double spanEnd, double newFrom, double newTo,
                           double beatsPerSample) noexcept
{
    const double margin = touchMargin (beatsPerSample);
    const double from = std::max (spanStart - margin, newFrom);
    const double to = std::min (spanEnd + margin, newTo);
    const double first = std::floor ((from - latestOffPastNextGrid (phrase)) / vn::stepQuarterNotes) - 2.0;
    const double last = std::floor (to / vn::stepQuarterNotes) + 1.0;
    const double lastStep = phrase.length - 1.0;
    return { (int) std::clamp (first, 0.0, lastStep + 1.0), (int) std::clamp (last, -1.0, lastStep) };
}

} // namespace

void Sequencer::process (const vn::Melody& phrase, double startBeat, double beatsPerSample, int numSamples, bool playing) noexcept
{
    eventCount = 0;

    const bool jumped = ! seamless && std::abs (startBeat - expectedPosition) > jumpTolerance * beatsPerSample;
    const bool fresh = restart || ! wasPlaying || jumped;

    if (fresh || ! playing)
        endSoundingNotes();

    if (numSamples > 0 && beatsPerSample > 0.0 && playing && phrase.valid())
    {
        const double newFrom = fresh ? startBeat - 2.0 * beatsPerSample
                                     : std::min (startBeat, expectedPosition) - 2.0 * std::max (beatsPerSample, answered.beatsPerSample);
        const Span span { { startBeat, beatsPerSample, numSamples }, fresh, newFrom, startBeat + (numSamples + 1.0) * beatsPerSample };
        takeShift (phrase, span);
        addPhraseEvents (phrase, span);
        answered = span;
    }

    sortEvents();
    dropRedundantEvents();

    expectedPosition = startBeat + numSamples * beatsPerSample;
    wasPlaying = playing;
    restart = false;
    seamless = false;
}

int32_t Sequencer::Coverage::sampleOf (double beat) const noexcept
{
    return firstSampleAt (beat - startBeat, beatsPerSample);
}

// An event is the span's to send when it falls before the span's end and the previous span did
// not send it, judged on that span's own samples: the two spans' rounding differs whenever the
// tempo changed between them.
bool Sequencer::isNew (const Span& span, double beat, int32_t sample) const noexcept
{
    if (sample >= span.numSamples)
        return false;
    return span.fresh ? sample >= 0 : ! answered.holds (beat);
}

// A fresh span restarts every note, so it takes the asked shift at once; otherwise the shift
// waits for the first onset that the span is the first to answer.
void Sequencer::takeShift (const vn::Melody& phrase, const Span& span) noexcept
{
    if (span.fresh)
    {
        appliedShift = shift;
        return;
    }

    if (shift != appliedShift && span.holds (firstNewOnset (phrase, span)))
        appliedShift = shift;
}

// The first step onset that no earlier span answered, computed exactly as the notes' own onsets
// are. A continuing span begins within a few samples of the previous span's end, or at most a
// tempo change's reach from it, so the search begins a step before either.
double Sequencer::firstNewOnset (const vn::Melody& phrase, const Span& span) const noexcept
{
    const double phraseBeats = phrase.quarterNotes();
    const double from = std::min (span.startBeat, answered.startBeat + answered.numSamples * answered.beatsPerSample)
                        - vn::stepQuarterNotes;
    auto repetition = (int64_t) std::floor (from / phraseBeats);
    int step = std::max (0, (int) std::floor ((from - (double) repetition * phraseBeats) / vn::stepQuarterNotes));

    for (int searched = 0; searched <= 2 * phrase.length; ++searched, ++step)
    {
        if (step == phrase.length)
        {
            step = 0;
            ++repetition;
        }
        const double onset = (double) repetition * phraseBeats + phrase.stepStart (step);
        if (! answered.holds (onset))
            return onset;
    }
    return span.startBeat + (span.numSamples + 1.0) * span.beatsPerSample; // none within reach: none in the span
}

const Sequencer::StruckOnset* Sequencer::struckOnset (double onsetBeat) const noexcept
{
    for (const auto& onset : struck)
        if (onset.voices != 0 && onset.beat == onsetBeat)
            return &onset;
    return nullptr;
}

// The shift of an onset's notes: the one they were struck at, else the one they will be.
PitchShift Sequencer::shiftOf (double onsetBeat) const noexcept
{
    const auto* onset = struckOnset (onsetBeat);
    return onset != nullptr ? onset->shift : appliedShift;
}

void Sequencer::rememberStruck (double onsetBeat, PitchShift onsetShift, uint8_t voices) noexcept
{
    for (auto& onset : struck)
        if (onset.voices != 0 && onset.beat == onsetBeat)
        {
            onset.voices = voices;
            return;
        }
    struck[nextStruck] = { onsetBeat, onsetShift, voices };
    nextStruck = (nextStruck + 1) % struck.size();
}

void Sequencer::append (int32_t sample, int32_t note, int32_t velocity) noexcept
{
    if (eventCount < maxEvents)
        events[(size_t) eventCount++] = { sample, note, velocity };
}

// Runs at every block while stopped, when mostly nothing sounds: eight notes are looked at
// together, in note order.
void Sequencer::endSoundingNotes() noexcept
{
    struck = {};
    constexpr size_t notesAtOnce = sizeof (uint64_t);
    static_assert (sizeof (bool) == 1 && std::tuple_size_v<decltype (sounding)> % notesAtOnce == 0);
    for (size_t first = 0; first < sounding.size(); first += notesAtOnce)
    {
        uint64_t anySounds = 0;
        std::memcpy (&anySounds, sounding.data() + first, notesAtOnce);
        if (anySounds == 0)
            continue;

        for (size_t note = first; note < first + notesAtOnce; ++note)
            if (sounding[note])
                append (0, (int32_t) note, 0);
    }
}

void Sequencer::addPhraseEvents (const vn::Melody& phrase, const Span& span) noexcept
{
    const double phraseBeats = phrase.quarterNotes();
    const double spanFrom = std::min (span.startBeat, span.newFrom);
    const double spanEnd = span.startBeat + span.numSamples * span.beatsPerSample;
    const auto first = (int64_t) std::floor (spanFrom / phraseBeats) - 1;
    const auto last = (int64_t) std::floor (spanEnd / phraseBeats);

    for (auto repetition = first; repetition <= last; ++repetition)
    {
        const double loopStart = (double) repetition * phraseBeats;
        const double start = spanFrom - loopStart;
        const double end = spanEnd - loopStart;
        const auto steps = stepsAroundSpan (phrase, start, end, span.newFrom - loopStart, span.newTo - loopStart,
                                            span.beatsPerSample);

        for (int step = steps.first; step <= steps.last; ++step)
            if (stepMayTouchSpan (phrase, step, start, end, span.beatsPerSample))
                addStepEvents (phrase, span, loopStart, step);
    }
}

// Most steps near a span add nothing to it, and telling them apart in beats spares them the
// conversions to samples and the chords, which made up most of a quiet span's sequencing.
// A step's notes sound from its onset to its held end at the latest and to the next onset at
// the earliest (noteEndBefore): a step adds events only when a note starts or ends among the
// span's new samples, or is under way at a fresh start.
void Sequencer::addStepEvents (const vn::Melody& phrase, const Span& span, double loopStart, int step) noexcept
{
    const double onBeat = loopStart + phrase.stepStart (step);
    const double latestOffBeat = loopStart + phrase.heldEnd (step);
    const double nextOnBeat = loopStart + phrase.stepStart (step + 1);
    const double earliestOffBeat = std::min (latestOffBeat, nextOnBeat);
    const bool startsAfter = onBeat > span.newTo;
    const bool endedBefore = latestOffBeat < span.newFrom;
    const bool soundsThroughout = ! span.fresh && onBeat < span.newFrom && earliestOffBeat > span.newTo;
    if (startsAfter || endedBefore || soundsThroughout)
        return;

    const auto* earlier = struckOnset (onBeat);
    const auto onsetShift = earlier != nullptr ? earlier->shift : appliedShift;
    int count = 0;
    const auto notes = shiftedChord (phrase, step, onsetShift, count);
    if (count == 0)
        return;

    const int32_t on = span.sampleOf (onBeat);

    int followingCount = 0;
    const auto following = phrase.sounds (step + 1) ? shiftedChord (phrase, step + 1, shiftOf (nextOnBeat), followingCount)
                                                    : std::array<int, 4> {};
    const int32_t velocity = phrase.velocity (step);

    auto voices = earlier != nullptr ? earlier->voices : (uint8_t) 0;
    for (int i = 0; i < count; ++i)
    {
        const int note = notes[(size_t) i];
        const auto voice = (uint8_t) (1u << i);
        const double offBeat = loopStart + phrase.noteEndBefore (step, note, following, followingCount);
        const int32_t off = span.sampleOf (offBeat);
        if (strikeNote (span, note, velocity, onBeat, on, off))
            voices |= voice;
        if ((voices & voice) != 0 && isNew (span, offBeat, off))
            append (std::max (off, 0), note, 0);
    }
    if (voices != 0)
        rememberStruck (onBeat, onsetShift, voices);
}

// A continuing span may start a little before the end of the previous one (then the overlap was
// answered already) or a little after it (then what fell in the gap is due at the first sample;
// a note that began and ended in the gap is skipped whole).
bool Sequencer::strikeNote (const Span& span, int32_t note, int32_t velocity, double onBeat, int32_t on, int32_t off) noexcept
{
    const bool due = isNew (span, onBeat, on) ? on >= 0 || off >= 1
                                              : on < 0 && span.fresh && off >= 1; // already under way when playback (re)starts
    if (due)
        append (std::max (on, 0), note, velocity);
    return due;
}

void Sequencer::sortEvents() noexcept
{
    std::sort (events.begin(), events.begin() + eventCount, [] (const Event& a, const Event& b)
    {
        return a.sample != b.sample ? a.sample < b.sample : a.velocity < b.velocity;
    });
}

// A note-off for a silent note and a note-on for a sounding one would change nothing a
// listener wants: the first is noise, the second restarts a held note in many instruments.
void Sequencer::dropRedundantEvents() noexcept
{
    int32_t kept = 0;
    for (int32_t i = 0; i < eventCount; ++i)
    {
        const auto event = events[(size_t) i];
        auto& isOn = sounding[(size_t) event.note];
        if ((event.velocity > 0) == isOn)
            continue;

        isOn = event.velocity > 0;
        events[(size_t) kept++] = event;
    }
    eventCount = kept;
}

} // namespace tavro

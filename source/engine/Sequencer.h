// Turns the played phrase into timed note events for one span of samples.
// Audio thread only: a plain object embedded in the processor, no allocation.
#pragma once

#include "Melody.h"
#include "MidiInput.h"

#include <array>
#include <cstdint>

namespace tavro
{

struct Event
{
    int32_t sample = 0;   // offset from the span's first sample
    int32_t note = 0;     // MIDI note 0..127
    int32_t velocity = 0; // vn::plainVelocity or vn::accentVelocity for a note-on, 0 for a note-off
};

struct Sequencer
{
    static constexpr int maxEvents = 1024;

    std::array<Event, maxEvents> events {};
    int32_t eventCount = 0;
    std::array<bool, 128> sounding {};
    bool wasPlaying = false;
    bool restart = true;
    bool seamless = false; // set when the host vouches that the next span continues this one
                           // although its position moved (a tempo change); cleared by every call
    double expectedPosition = 0.0;

    // The live shift asked for by the keys played in. It takes effect at the next step onset that
    // no span has answered yet, or at once when the span is fresh, and each note ends at the pitch
    // it started with.
    PitchShift shift {};

    // Fills `events` with the span's note events, sorted by sample with note-offs first at
    // equal samples; positions in quarter notes. Ends sounding notes when the transport stops,
    // jumps or restarts, and then restarts the notes that are under way at the span start.
    // A span that continues the previous one within the jump tolerance answers for the music
    // from where the previous span ended: what that span already sent is not sent again, and
    // what fell between the two spans is sent at the first sample. Which events the previous
    // span sent is decided on that span's own samples, so a tempo change between the two
    // neither repeats nor loses any. A note-on for a note that is already sounding is never sent,
    // and a note-off goes only to a note that was struck.
    void process (const vn::Melody& phrase, double startBeat, double beatsPerSample, int numSamples, bool playing) noexcept;

private:
    // The samples of one span: which events it sends and where.
    struct Coverage
    {
        double startBeat = 0.0;
        double beatsPerSample = 0.0;
        int numSamples = 0;

        int32_t sampleOf (double beat) const noexcept;
        bool holds (double beat) const noexcept { return sampleOf (beat) < numSamples; }
    };

    struct Span : Coverage
    {
        bool fresh;
        double newFrom; // beats that can hold the span's new events,
        double newTo;   // widened against rounding
    };

    // A step onset whose notes were struck, with the shift they were struck at and which of
    // the chord's voices sounded: the notes' note-offs go to those pitches, whatever the shift
    // asked for since. A note ends before the second onset after its own, so the last few
    // onsets suffice.
    struct StruckOnset
    {
        double beat = 0.0;
        PitchShift shift {};
        uint8_t voices = 0;
    };

    bool isNew (const Span& span, double beat, int32_t sample) const noexcept;
    void takeShift (const vn::Melody& phrase, const Span& span) noexcept;
    double firstNewOnset (const vn::Melody& phrase, const Span& span) const noexcept;
    const StruckOnset* struckOnset (double onsetBeat) const noexcept;
    PitchShift shiftOf (double onsetBeat) const noexcept;
    void rememberStruck (double onsetBeat, PitchShift onsetShift, uint8_t voices) noexcept;
    void append (int32_t sample, int32_t note, int32_t velocity) noexcept;
    void endSoundingNotes() noexcept;
    void addPhraseEvents (const vn::Melody& phrase, const Span& span) noexcept;
    void addStepEvents (const vn::Melody& phrase, const Span& span, double loopStart, int step) noexcept;
    bool strikeNote (const Span& span, int32_t note, int32_t velocity, double onBeat, int32_t on, int32_t off) noexcept;
    void sortEvents() noexcept;
    void dropRedundantEvents() noexcept;

    // The shift that onsets not yet struck take.
    PitchShift appliedShift {};
    std::array<StruckOnset, 4> struck {};
    size_t nextStruck = 0;
    // The last span that played: what a continuing span has already answered for.
    Coverage answered;
};

} // namespace tavro

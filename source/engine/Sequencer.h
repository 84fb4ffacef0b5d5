// Turns the played phrase into timed note events for one span of samples.
// Audio thread only: a plain object embedded in the processor, no allocation.
#pragma once

#include "Melody.h"
#include "MidiInput.h"

#include <array>
#include <cstdint>
#include <limits>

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

    // The live shift asked for by the keys played in. It takes effect at the next step onset, or
    // at once when the span is fresh, and each note ends at the pitch it started with.
    PitchShift shift {};

    // Fills `events` with the span's note events, sorted by sample with note-offs first at
    // equal samples; positions in quarter notes. Ends sounding notes when the transport stops,
    // jumps or restarts, and then restarts the notes that are under way at the span start.
    // A span that continues the previous one within the jump tolerance answers for the music
    // from where the previous span ended: what that span already sent is not sent again, and
    // what fell between the two spans is sent at the first sample. A note-on for a note that
    // is already sounding is never sent.
    void process (const vn::Melody& phrase, double startBeat, double beatsPerSample, int numSamples, bool playing) noexcept;

private:
    struct Span
    {
        double startBeat;
        double beatsPerSample;
        int numSamples;
        bool fresh;
        int32_t firstNewSample; // events before it were sent by the previous span; 0 when fresh
        double newFrom;         // beats of the samples from firstNewSample to the span's end,
        double newTo;           // widened against rounding
    };

    void takeShift (const vn::Melody& phrase, const Span& span) noexcept;
    double firstOnsetFrom (const vn::Melody& phrase, const Span& span) const noexcept;
    PitchShift shiftAt (double onsetBeat) const noexcept;
    void append (int32_t sample, int32_t note, int32_t velocity) noexcept;
    void endSoundingNotes() noexcept;
    void addPhraseEvents (const vn::Melody& phrase, const Span& span) noexcept;
    void addStepEvents (const vn::Melody& phrase, const Span& span, double loopStart, int step) noexcept;
    void addNote (const Span& span, int32_t note, int32_t velocity, int32_t on, int32_t off) noexcept;
    void sortEvents() noexcept;
    void dropRedundantEvents() noexcept;

    // Notes whose onset lies at or after `appliedFrom` play at `appliedShift`, earlier ones at
    // `previousShift`. Two suffice: a note ends before the second step onset after its own.
    PitchShift appliedShift {};
    PitchShift previousShift {};
    double appliedFrom = std::numeric_limits<double>::lowest();
};

} // namespace tavro

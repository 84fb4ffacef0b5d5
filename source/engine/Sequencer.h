// Turns the played phrase into timed note events for one span of samples.
// Audio thread only: a plain object embedded in the processor, no allocation.
#pragma once

#include "Melody.h"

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
    double expectedPosition = 0.0;

    // Fills `events` with the span's note events, sorted by sample with note-offs first at
    // equal samples; positions in quarter notes. Ends sounding notes when the transport stops,
    // jumps or restarts, and then restarts the notes that are under way at the span start.
    void process (const vn::Melody& phrase, double startBeat, double beatsPerSample, int numSamples, bool playing) noexcept;

private:
    struct Span
    {
        double startBeat;
        double beatsPerSample;
        int numSamples;
        bool fresh;
    };

    void append (int32_t sample, int32_t note, int32_t velocity) noexcept;
    void endSoundingNotes() noexcept;
    void addPhraseEvents (const vn::Melody& phrase, const Span& span) noexcept;
    void addNote (const Span& span, int32_t note, int32_t velocity, int32_t on, int32_t off) noexcept;
    void sortEvents() noexcept;
    void dropSilentNoteOffs() noexcept;
};

} // namespace tavro

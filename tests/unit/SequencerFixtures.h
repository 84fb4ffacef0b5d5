// Phrases written in the step notation and sequencer runs over consecutive spans, for the
// playback tests.
#pragma once

#include "Sequencer.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// C major from C3 (MIDI 48), one voice, so that degree d plays 48 + the scale's offset.
// `steps` lists degrees with r (rest), a (accent), s (slide); unlisted steps repeat degree 0.
inline vn::Melody phraseOf (int length, const std::string& steps, int gate = 65, int swing = 0)
{
    vn::Melody m;
    m.scale = vn::majorIonian;
    m.key = 0;
    m.octave = 1;
    m.range = 3;
    m.length = length;
    m.gate = gate;
    m.swing = swing;

    std::istringstream words (steps);
    std::string word;
    for (size_t j = 0; words >> word; ++j)
    {
        auto& s = m.steps.at (j);
        s.degree = std::stoi (word);
        s.rest = word.find ('r') != std::string::npos;
        s.accent = word.find ('a') != std::string::npos;
        s.slide = word.find ('s') != std::string::npos;
    }
    return m;
}

// An event with its sample counted from the first span of a run.
struct Played
{
    int64_t sample;
    int note;
    int velocity;

    bool operator== (const Played& o) const { return sample == o.sample && note == o.note && velocity == o.velocity; }
};

inline std::ostream& operator<< (std::ostream& out, const Played& e)
{
    return out << "{" << e.sample << ", " << e.note << ", " << e.velocity << "}";
}

constexpr double beatsPerSampleAt120 = 1.0 / 24000.0; // 120 BPM at 48000 Hz

// Runs `sequencer` over consecutive spans covering `numSamples` samples from `startBeat`.
inline std::vector<Played> playSpans (tavro::Sequencer& sequencer, const vn::Melody& phrase, double startBeat,
                                      int64_t numSamples, double beatsPerSample = beatsPerSampleAt120,
                                      int spanLength = 512, bool playing = true)
{
    std::vector<Played> played;
    for (int64_t offset = 0; offset < numSamples; offset += spanLength)
    {
        const int n = (int) std::min<int64_t> (spanLength, numSamples - offset);
        sequencer.process (phrase, startBeat + (double) offset * beatsPerSample, beatsPerSample, n, playing);
        for (int i = 0; i < sequencer.eventCount; ++i)
        {
            const auto& e = sequencer.events[(size_t) i];
            played.push_back ({ offset + e.sample, e.note, e.velocity });
        }
    }
    return played;
}

inline std::vector<Played> noteOns (const std::vector<Played>& events)
{
    std::vector<Played> ons;
    for (const auto& e : events)
        if (e.velocity > 0)
            ons.push_back (e);
    return ons;
}

// The heaviest phrase the editor can make: 64 steps of "Diatonic sevenths" (four voices per
// step) at gate 95 and 240 BPM, so that release tails of several steps overlap.
inline vn::Melody busiestPhrase()
{
    vn::Melody m;
    m.scale = vn::phrygianDominant;
    m.style = vn::flowGoa;
    m.length = 64;
    m.harmony = vn::diatonicSevenths;
    m.gate = 95;
    m.tempo = vn::fastestTempo;
    m.density = 100;
    m.generate (false);
    return m;
}

// Every note that the phrase's steps can sound.
inline std::set<int> chordNotesOf (const vn::Melody& phrase)
{
    std::set<int> notes;
    for (int step = 0; step < phrase.length; ++step)
    {
        int count = 0;
        const auto chord = phrase.chord (step, count);
        notes.insert (chord.begin(), chord.begin() + count);
    }
    return notes;
}

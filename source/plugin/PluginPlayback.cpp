// The audio thread's block loop: phrase hand-over, host or local transport, MIDI output
// and the preview sound. Everything here runs on the host's audio thread.
#include "Plugin.h"

#include <algorithm>
#include <cmath>

struct TavroProcessor::HostTransport
{
    bool valid = false;
    double tempo = 0.0;
    double position = 0.0;
    bool playing = false;
};

struct TavroProcessor::BlockTransport
{
    bool following;
    bool playing;
    double position;
    double tempo;
    bool usesLocalPosition;
    double beatsPerSample;
};

namespace
{

constexpr double largestHostPosition = 1e9;
constexpr double slowestHostTempo = 20.0;
constexpr double fastestHostTempo = 400.0;

bool isOn (const std::atomic<float>* rawValue) noexcept
{
    return rawValue->load() > 0.5f;
}

bool usablePosition (double ppq) noexcept
{
    return std::isfinite (ppq) && std::abs (ppq) < largestHostPosition;
}

bool usableTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm >= slowestHostTempo && bpm <= fastestHostTempo;
}

double positionInPhrase (double position, const vn::Melody& phrase) noexcept
{
    const double phraseBeats = phrase.quarterNotes();
    return std::fmod (std::fmod (position, phraseBeats) + phraseBeats, phraseBeats);
}

juce::MidiMessage noteMessage (const tavro::Event& event) noexcept
{
    return event.velocity > 0 ? juce::MidiMessage::noteOn (vn::midiChannel, event.note, (juce::uint8) event.velocity)
                              : juce::MidiMessage::noteOff (vn::midiChannel, event.note, (juce::uint8) 0);
}

} // namespace

void TavroProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();

    takeChangedPhrase();

    HostTransport host;
    if (const auto position = hostPosition (buffer.getNumSamples()))
    {
        const auto ppq = position->getPpqPosition();
        const auto bpm = position->getBpm();
        if (ppq && bpm && usablePosition (*ppq) && usableTempo (*bpm))
            host = { true, *bpm, *ppq, position->getIsPlaying() };
    }

    const auto transport = decideTransport (host);
    publishStatus (transport);
    playSpans (buffer, midi, transport);

    if (transport.playing && transport.usesLocalPosition)
        localPosition += buffer.getNumSamples() * transport.beatsPerSample;
}

void TavroProcessor::takeChangedPhrase() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (phraseLock);
    if (! lock.isLocked() || changeCounter == appliedChangeCounter)
        return;

    playbackPhrase = phrase;
    appliedChangeCounter = changeCounter;
    sequencer.restart = true;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TavroProcessor::hostPosition (int numSamples) noexcept
{
    auto* head = getPlayHead();
    auto sent = head != nullptr ? head->getPosition() : juce::nullopt;
    if (wrapperType == wrapperType_LV2)
        return lv2HostPosition.positionForBlock (sent, sampleRate, numSamples);
    return sent;
}

void TavroProcessor::receiveLv2BarBeat (juce::Optional<double> barBeat) noexcept
{
    lv2HostPosition.setSentBarBeat (barBeat);
}

TavroProcessor::BlockTransport TavroProcessor::decideTransport (const HostTransport& host) noexcept
{
    const bool follows = isOn (followValue) && host.valid;

    if (follows != lastFollowing)
        sequencer.restart = true;

    // A host start or stop, or following a host that is already playing, ends a local override.
    const bool hostTakesOver = follows && (lastFollowing ? host.playing != lastHostPlaying : host.playing);
    if (hostTakesOver)
    {
        overrideActive = false;
        localPlaying = false;
        sequencer.restart = true;
    }

    if (const auto request = transportRequest.exchange (TransportRequest::none); request != TransportRequest::none)
    {
        overrideActive = request != TransportRequest::followHost;
        localPlaying = request == TransportRequest::play;
        sequencer.restart = true;
        if (request == TransportRequest::play)
            localPosition = 0.0;
    }

    lastFollowing = follows;
    lastHostPlaying = host.playing;

    const bool hostRules = follows && ! overrideActive;
    const double tempo = follows ? host.tempo : (double) playbackPhrase.tempo;
    return { follows,
             hostRules ? host.playing : overrideActive && localPlaying,
             hostRules ? host.position : localPosition,
             tempo,
             ! hostRules,
             tempo / (sampleRate * 60.0) };
}

void TavroProcessor::publishStatus (const BlockTransport& transport) noexcept
{
    following.store (transport.following);
    currentTempo.store (transport.tempo);
    playing.store (transport.playing);
    localOverride.store (overrideActive);
    phrasePosition.store (transport.playing ? positionInPhrase (transport.position, playbackPhrase) : -1.0);
}

void TavroProcessor::playSpans (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const BlockTransport& transport)
{
    const double outputLevel = isOn (monitorValue) ? (double) levelValue->load() : 0.0;
    const int tone = (int) toneValue->load();
    const int numSamples = buffer.getNumSamples();

    for (int offset = 0; offset < numSamples; offset += maxSpanSamples)
    {
        const int spanSamples = std::min (maxSpanSamples, numSamples - offset);
        sequencer.process (playbackPhrase, transport.position + offset * transport.beatsPerSample,
                           transport.beatsPerSample, spanSamples, transport.playing);
        playSpanEvents (midi, offset, spanSamples, tone, outputLevel);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom (channel, offset, spanOutput.data(), spanSamples);
    }
}

// Sends each event at its sample and lets the preview voices hear it before that sample sounds.
void TavroProcessor::playSpanEvents (juce::MidiBuffer& midi, int offset, int numSamples, int tone, double outputLevel)
{
    int rendered = 0;
    for (int i = 0; i < sequencer.eventCount; ++i)
    {
        const auto& event = sequencer.events[(size_t) i];
        voices.render (spanOutput.data() + rendered, event.sample - rendered, sampleRate, tone, outputLevel);
        rendered = event.sample;

        midi.addEvent (noteMessage (event), offset + event.sample);
        voices.apply (event.note, event.velocity);
    }
    voices.render (spanOutput.data() + rendered, numSamples - rendered, sampleRate, tone, outputLevel);
}

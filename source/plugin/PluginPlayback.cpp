// The audio thread's block loop: bank hand-over, host or local transport, MIDI output
// and the preview sound. Everything here runs on the host's audio thread.
#include "PluginTransport.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double largestHostPosition = 1e9;
constexpr double slowestHostTempo = 20.0;
constexpr double fastestHostTempo = 400.0;

// Hosts may round the beat position they report; twice the coarsest known resolution still
// lies far below any musical jump.
constexpr double hostBeatRounding = 2.0 * tavro::hostBeatResolution;

bool usablePosition (double ppq) noexcept
{
    return std::isfinite (ppq) && std::abs (ppq) < largestHostPosition;
}

bool usableTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm >= slowestHostTempo && bpm <= fastestHostTempo;
}

// The host's bars where it reports them: the start of the current bar, else bars from position
// 0; the length from its time signature, else four quarter notes.
tavro::BarGrid hostBars (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    constexpr int largestSignatureNumber = 64;
    tavro::BarGrid bars;
    if (const auto start = position.getPpqPositionOfLastBarStart(); start && usablePosition (*start))
        bars.start = *start;
    if (const auto signature = position.getTimeSignature())
        if (signature->numerator >= 1 && signature->numerator <= largestSignatureNumber && signature->denominator >= 1
            && signature->denominator <= largestSignatureNumber)
            bars.length = signature->numerator * 4.0 / signature->denominator;
    return bars;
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
    takeKeyEvents (midi, buffer.getNumSamples());
    midi.clear();

    takeChangedBank();
    const auto mode = inputMode();
    noticeInputModeChange (mode);
    applyKeysUpTo (0, mode); // so that the block's status counts keys at its first sample

    HostTransport host;
    if (const auto position = hostPosition (buffer.getNumSamples()))
    {
        const auto ppq = position->getPpqPosition();
        const auto bpm = position->getBpm();
        if (ppq && bpm && usablePosition (*ppq) && usableTempo (*bpm))
            host = { true, *bpm, *ppq, position->getIsPlaying(), position->getTimeInSamples(), hostBars (*position) };
    }
    host.position = continueHostRun (host);

    const auto hostTransport = decideTransport (host, mode);
    const auto keysTransport = mode == tavro::MidiInputMode::playWhileHeld ? whileKeysHeld (hostTransport) : hostTransport;
    takePatternParameter();
    const auto restored = takeRestoredPattern();
    choosePatternAt (0, spanTransport (keysTransport, mode, 0), keysTransport);
    const auto transport = atPatternTempo (keysTransport);
    auto blockStatus = transportStatus (transport);
    playSpans (buffer, midi, transport, mode);
    // The host's own run, whatever the keys play: it is what the next block's host report continues.
    rememberHostRun (host, hostTransport, buffer.getNumSamples());
    applyKeysUpTo (buffer.getNumSamples(), mode);
    addInputStatus (blockStatus, mode);
    addPatternStatus (blockStatus);
    publishStatus (blockStatus);
    settleRestoredPattern (restored);

    if (transport.playing && transport.usesLocalPosition)
        localPosition += buffer.getNumSamples() * transport.beatsPerSample;
}

void TavroProcessor::takeChangedBank() noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (phraseLock);
    if (! lock.isLocked() || changeCounter == appliedChangeCounter)
        return;

    playbackBank = liveBank;
    appliedChangeCounter = changeCounter;
    chainPlace = {}; // the chain may have changed
    sequencer.restart = true;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TavroProcessor::hostPosition (int numSamples) noexcept
{
    auto* head = getPlayHead();
    auto sent = head != nullptr ? head->getPosition() : juce::nullopt;
    if (wrapperType == wrapperType_LV2)
        return lv2HostPosition.positionForBlock (sent, sampleRate, numSamples);

    // A start or a locate begins the host's run from the beat position it sends, which a host
    // may have rounded; continued from a rounded start, every note of the run would miss the grid.
    if (sent)
        if (const auto ppq = sent->getPpqPosition())
            sent->setPpqPosition (tavro::unroundedPosition (*ppq, *sent, sampleRate));
    return sent;
}

void TavroProcessor::receiveLv2BarBeat (juce::Optional<double> barBeat) noexcept
{
    lv2HostPosition.setSentBarBeat (barBeat);
}

// While the host's sample clock runs on by exactly the previous block, the host has not
// jumped: a beat position within the host's rounding of where that block ended is that same
// position, and playing on from the exact one keeps the notes on the grid and free of
// restarts; a beat position further off by no more than a tempo change inside the previous
// block explains is followed as a seamless continuation.
double TavroProcessor::continueHostRun (const HostTransport& host) noexcept
{
    const bool clockRunsOn = hostRun.valid && host.valid && host.playing && host.timeInSamples
                             && *host.timeInSamples == hostRun.nextSample;
    if (! clockRunsOn)
        return host.position;

    const double offBy = std::abs (host.position - hostRun.nextPosition);
    if (offBy <= hostBeatRounding)
        return hostRun.nextPosition;

    const double tempoChangeReach = hostRun.numSamples * std::abs (host.tempo - hostRun.tempo) / (sampleRate * 60.0);
    if (offBy <= tempoChangeReach + hostBeatRounding)
        sequencer.seamless = true;
    return host.position;
}

void TavroProcessor::rememberHostRun (const HostTransport& host, const BlockTransport& transport, int numSamples) noexcept
{
    hostRun.valid = transport.playing && ! transport.usesLocalPosition && host.timeInSamples.hasValue();
    hostRun.nextSample = host.timeInSamples.orFallback (0) + numSamples;
    hostRun.nextPosition = transport.position + numSamples * transport.beatsPerSample;
    hostRun.tempo = transport.tempo;
    hostRun.numSamples = numSamples;
}

// In Play while held the keys are the transport: what the host's transport does is decided here
// all the same, for when the mode changes, but the phrase under the keys plays on without being
// struck again. The editor's PLAY and STOP are dropped then: kept, they would wait unseen and
// start or stop the phrase when the mode changes.
TavroProcessor::BlockTransport TavroProcessor::decideTransport (const HostTransport& host, tavro::MidiInputMode mode) noexcept
{
    const bool follows = values.follow() && host.valid;
    bool restarts = follows != lastFollowing;

    // A host start or stop, or following a host that is already playing, ends a local override.
    const bool hostTakesOver = follows && (lastFollowing ? host.playing != lastHostPlaying : host.playing);
    if (hostTakesOver)
    {
        overrideActive = false;
        localPlaying = false;
        restarts = true;
    }

    if (const auto request = takeTransportRequest();
        request != TransportRequest::none && mode != tavro::MidiInputMode::playWhileHeld)
    {
        overrideActive = request != TransportRequest::followHost;
        localPlaying = request == TransportRequest::play;
        restarts = true;
        if (request == TransportRequest::play)
            localPosition = 0.0;
    }

    lastFollowing = follows;
    lastHostPlaying = host.playing;
    if (restarts && mode != tavro::MidiInputMode::playWhileHeld)
        sequencer.restart = true;

    const bool hostRules = follows && ! overrideActive;
    const double tempo = follows ? host.tempo : (double) playbackPhrase().tempo;
    return { follows,
             hostRules ? host.playing : overrideActive && localPlaying,
             hostRules ? host.position : localPosition,
             tempo,
             ! hostRules,
             tempo / (sampleRate * 60.0),
             hostRules ? host.bars : tavro::BarGrid {} };
}

// Without the host's tempo a block plays at the tempo of the pattern that plays at its start.
TavroProcessor::BlockTransport TavroProcessor::atPatternTempo (const BlockTransport& transport) const noexcept
{
    if (transport.following)
        return transport;
    auto atTempo = transport;
    atTempo.tempo = playbackPhrase().tempo;
    atTempo.beatsPerSample = atTempo.tempo / (sampleRate * 60.0);
    return atTempo;
}

// The block's transport as the window shows it; the input fields follow once the block's keys
// are applied.
tavro::PlaybackStatus TavroProcessor::transportStatus (const BlockTransport& transport) const noexcept
{
    tavro::PlaybackStatus blockStatus;
    blockStatus.playing = transport.playing;
    blockStatus.localOverride = overrideActive;
    blockStatus.following = transport.following;
    blockStatus.tempo = transport.tempo;
    blockStatus.phrasePosition = transport.playing ? positionInPhrase (transport.position - playOrigin, playbackPhrase()) : -1.0;
    return blockStatus;
}

// Keys played in take effect at their samples: unless the input is off, a span also ends where
// the next key changes what plays. A span also ends where another pattern may take over: a
// program change, a bar line while a switch waits, the end of a chain entry.
void TavroProcessor::playSpans (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const BlockTransport& transport,
                                tavro::MidiInputMode mode)
{
    const double outputLevel = values.monitor() ? (double) values.level() : 0.0;
    const int tone = values.tone();
    const int numSamples = buffer.getNumSamples();

    for (int offset = 0; offset < numSamples;)
    {
        applyKeysUpTo (offset, mode);
        const auto span = spanTransport (transport, mode, offset);
        choosePatternAt (offset, span, transport);
        const int keyChange = mode == tavro::MidiInputMode::off ? numSamples : nextKeyChangeAfter (offset, mode);
        const int spanEnd = std::min (keyChange, nextPatternChangeAfter (offset, span, transport));
        const int spanSamples = std::min ({ maxSpanSamples, numSamples - offset, spanEnd - offset });

        sequencer.shift = tavro::shiftForKey (mode, heldKeys.latchedKey(), playbackPhrase());
        const bool sounds = span.playing && playbackBank.isFilled (playingPattern);
        sequencer.process (playbackPhrase(), span.position - playOrigin, transport.beatsPerSample, spanSamples, sounds);
        // A silent span leaves the cleared buffer alone, so that it stays marked as cleared and
        // the next block's clear costs nothing unless the host gave it other samples.
        if (playSpanEvents (midi, offset, spanSamples, tone, outputLevel))
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.copyFrom (channel, offset, spanOutput.data(), spanSamples);

        if (span.playing && mode == tavro::MidiInputMode::playWhileHeld)
            heldPosition += spanSamples * transport.beatsPerSample;
        offset += spanSamples;
    }
}

// Sends each event at its sample and lets the preview voices hear it before that sample sounds;
// false when the span's preview sound is all zeros. The voices write nothing for a silent run,
// so zeros are written only where such a run shares the span with sound.
bool TavroProcessor::playSpanEvents (juce::MidiBuffer& midi, int offset, int numSamples, int tone, double outputLevel)
{
    int rendered = 0;
    bool sounded = false;
    const auto renderUpTo = [&] (int end)
    {
        auto* run = spanOutput.data() + rendered;
        if (voices.render (run, end - rendered, sampleRate, tone, outputLevel))
        {
            if (! sounded)
                std::fill (spanOutput.data(), run, 0.0f);
            sounded = true;
        }
        else if (sounded)
        {
            std::fill (run, spanOutput.data() + end, 0.0f);
        }
        rendered = end;
    };

    for (int i = 0; i < sequencer.eventCount; ++i)
    {
        const auto& event = sequencer.events[(size_t) i];
        renderUpTo (event.sample);
        midi.addEvent (noteMessage (event), offset + event.sample);
        voices.apply (event.note, event.velocity);
    }
    renderUpTo (numSamples);
    return sounded;
}

// Play while held: the keys are the transport. The phrase runs from its first step since the
// first key, at the tempo the block would have used, whether or not the host plays.
TavroProcessor::BlockTransport TavroProcessor::whileKeysHeld (const BlockTransport& transport) const noexcept
{
    return { transport.following, heldKeys.anyHeld(), heldPosition, transport.tempo, false, transport.beatsPerSample, tavro::BarGrid {} };
}

TavroProcessor::SpanTransport TavroProcessor::spanTransport (const BlockTransport& transport, tavro::MidiInputMode mode,
                                                             int offset) const noexcept
{
    if (mode == tavro::MidiInputMode::playWhileHeld)
        return { heldKeys.anyHeld(), heldPosition };
    return { transport.playing, transport.position + offset * transport.beatsPerSample };
}

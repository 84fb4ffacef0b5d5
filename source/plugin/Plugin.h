// The plug-in processor: owner of the live phrase, the host parameters, the transport and
// the preview voice bank.
//
// Threads: processBlock runs on the host's audio thread and touches shared state only through
// one non-waiting try of phraseLock, the parameters' raw atomics, an exchange of
// transportRequest, a load and a compare-exchange of restoredPattern and the published playback
// status (the live MIDI input shift among it).
// Everything else (melody, setMelody, the state calls, the phrase and bank files) runs on the
// message thread or another non-audio thread.
// prepareToPlay and releaseResources run while no block is processed and may write the audio
// thread's members. Each shared member below names the threads that write and read it.
#pragma once

#include "HostPositionHold.h"
#include "Melody.h"
#include "MidiInput.h"
#include "Parameters.h"
#include "BankStore.h"
#include "PlaybackStatus.h"
#include "PreviewVoices.h"
#include "Sequencer.h"
#include "StateFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class TavroProcessor : public juce::AudioProcessor,
                       public vn::BankStore
{
public:
    TavroProcessor();
    ~TavroProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout parameters();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    // Defined with the plug-in's entry (source/formats), above the editor that it creates.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // A copy of the live phrase: the bank's selected pattern. Any non-audio thread.
    vn::Melody melody() const override;

    // Replaces the selected pattern when the phrase is valid; false leaves everything unchanged.
    // Any non-audio thread.
    bool setMelody (const vn::Melody&) override;

    // A copy of the live bank, and its replacement when valid (false leaves everything
    // unchanged). Any non-audio thread.
    vn::PatternBank bank() const override;
    bool setBank (const vn::PatternBank&) override;
    int32_t bankChangeCount() const override;

    // Phrase files: the phrase alone as MELODY XML. Message thread.
    bool savePhrase (const juce::File& file) const;
    bool loadPhrase (const juce::File& file);

    // Bank files: the whole bank as BANK XML. Loading is all or nothing. Message thread.
    bool saveBank (const juce::File& file) const;
    bool loadBank (const juce::File& file);

    // The pattern that plays, as a state saves it: the one a restored state names until a block
    // has played it, else the one the last block reported. Any thread.
    int32_t statePlayingPattern() const noexcept;

    // The host parameters. Written by the host and the editor's attachments on non-audio
    // threads; the audio thread reads only their raw values (parameterValues below).
    juce::AudioProcessorValueTreeState state;

    // The parameters' current values, typed. Any thread.
    const tavro::ParameterValues& parameterValues() const noexcept { return values; }

    // What the last block reported about playback. Written by the audio thread once per block,
    // and marked stopped by prepareToPlay, releaseResources and setStateInformation; read on any
    // thread (the editor's poll: PLAY/STOP caption, transport, tempo and status lines, play head;
    // the MIDI export: the tempo).
    tavro::PlaybackStatus playbackStatus() const noexcept;

    // Chooses the pattern to play as a program change at the next block's first sample does. The
    // editor asks for the pattern it sets the "pattern" parameter to, since only a change of the
    // parameter chooses, and a program change may have chosen another pattern since the
    // parameter last changed. Any non-audio thread.
    void requestPattern (int pattern) noexcept;

    using EditorSize = vn::EditorSize;

    // The remembered editor size. Written by the editor's resized (message thread) and
    // setStateInformation; read by the editor when it opens and by getStateInformation (message
    // or another non-audio host thread). The audio thread never touches it.
    EditorSize editorSize() const noexcept;
    void setEditorSize (EditorSize) noexcept;

    enum class TransportRequest : int32_t
    {
        none = 0,
        play = 1,       // local play from the start of the phrase
        stop = 2,       // local stop
        followHost = 3  // drop the local override and follow the host transport again
    };

    // Asks the audio thread to change the transport at the start of its next block; a later
    // request replaces one not yet taken. Message thread (the editor's PLAY/STOP and Space).
    void requestTransport (TransportRequest) noexcept;

    // The request the next block takes, none when there is none. Any thread; it only looks.
    TransportRequest pendingTransportRequest() const noexcept;

    // LV2 only. The processor constructed last on this thread, for the LV2 entry point to take
    // right after the framework has created it there (the framework constructs the processor on
    // the host's instantiating thread), whatever other threads of the host instantiate meanwhile.
    static thread_local TavroProcessor* newestLv2Instance;

    // LV2 only, audio thread, right before each block: the beat inside the bar (time:barBeat)
    // of the host's last position report in the block, if any, which the framework's LV2 wrapper
    // drops.
    void receiveLv2BarBeat (juce::Optional<double> barBeat) noexcept;

protected:
    // Reports one block's playback; audio thread. Protected so that a test can stand in for the
    // audio thread when it shows the editor a transport no host drives.
    void publishStatus (const tavro::PlaybackStatus&) noexcept;

private:
    struct HostTransport;
    struct BlockTransport;
    struct SpanTransport;

    // A key event taken from the host's MIDI buffer, applied at its sample.
    struct KeyEvent
    {
        enum class Action : int32_t { press, release, releaseAll };

        int32_t sample;
        int32_t note;
        Action action;

        void applyTo (tavro::HeldKeys& keys) const noexcept;
    };

    // A program change taken from the host's MIDI buffer: the pattern it asks for, at its sample.
    struct ProgramEvent
    {
        int32_t sample;
        int32_t pattern;
    };

    // Copies `candidate` into the selected pattern under the lock when it is valid.
    bool replacePhrase (const vn::Melody& candidate);

    // The steps of one audio block, in the order processBlock takes them.
    void takeChangedBank() noexcept;
    juce::Optional<juce::AudioPlayHead::PositionInfo> hostPosition (int numSamples) noexcept;
    double continueHostRun (const HostTransport& host) noexcept;
    void rememberHostRun (const HostTransport& host, const BlockTransport& transport, int numSamples) noexcept;
    BlockTransport decideTransport (const HostTransport& host, tavro::MidiInputMode mode) noexcept;
    TransportRequest takeTransportRequest() noexcept;
    BlockTransport atPatternTempo (const BlockTransport& transport) const noexcept;
    tavro::PlaybackStatus transportStatus (const BlockTransport& transport) const noexcept;
    void playSpans (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const BlockTransport& transport,
                    tavro::MidiInputMode mode);
    bool playSpanEvents (juce::MidiBuffer& midi, int offset, int numSamples, int tone, double outputLevel);

    // MIDI input, audio thread (PluginMidiInput.cpp).
    tavro::MidiInputMode inputMode() const noexcept;
    void takeKeyEvents (const juce::MidiBuffer& midi, int numSamples) noexcept;
    void takeProgramChange (int32_t sample, int32_t program) noexcept;
    void noticeInputModeChange (tavro::MidiInputMode mode) noexcept;
    BlockTransport whileKeysHeld (const BlockTransport& transport) const noexcept;
    void applyKeysUpTo (int sample, tavro::MidiInputMode mode) noexcept;
    int nextKeyChangeAfter (int sample, tavro::MidiInputMode mode) const noexcept;
    SpanTransport spanTransport (const BlockTransport& transport, tavro::MidiInputMode mode, int offset) const noexcept;
    void addInputStatus (tavro::PlaybackStatus& status, tavro::MidiInputMode mode) const noexcept;

    // The playing pattern, audio thread (PluginPatterns.cpp).
    const vn::Melody& playbackPhrase() const noexcept { return playbackBank.patterns[(size_t) playingPattern]; }
    bool chainActive() const noexcept;
    bool switchWaits() const noexcept;
    void takePatternParameter() noexcept;
    int32_t takeRestoredPattern() noexcept;
    void settleRestoredPattern (int32_t taken) noexcept;
    void choosePatternAt (int sample, const SpanTransport& span, const BlockTransport& transport) noexcept;
    void followChain (double position) noexcept;
    void playPattern (int pattern, double origin) noexcept;
    int nextPatternChangeAfter (int sample, const SpanTransport& span, const BlockTransport& transport) const noexcept;
    void addPatternStatus (tavro::PlaybackStatus& status) const noexcept;

    // The hand-over of the bank. liveBank and changeCounter are written by setMelody, setBank,
    // loadPhrase and setStateInformation (non-audio threads, inside phraseLock, entered by
    // spinning) and read by melody(), bank(), bankChangeCount(), the state writers and the audio
    // thread, which only
    // tries the lock once per block and skips the hand-over when it is held.
    mutable juce::SpinLock phraseLock;
    vn::PatternBank liveBank;
    int32_t changeCounter = 1;

    // The audio thread's own: written and read by processBlock, reset by prepareToPlay and
    // releaseResources while no block runs. appliedChangeCounter is the changeCounter of the
    // bank last copied into playbackBank.
    vn::PatternBank playbackBank;
    int32_t appliedChangeCounter = 0;
    tavro::Sequencer sequencer;
    double sampleRate = 48000.0;
    double localPosition = 0.0;
    bool overrideActive = false;
    bool localPlaying = false;
    bool lastFollowing = false;
    bool lastHostPlaying = false;

    // Where a block that follows the playing host ends, on the host's sample clock and in
    // quarter notes, with that block's tempo and length; valid only after such a block.
    // Audio thread only.
    struct HostRun
    {
        bool valid = false;
        int64_t nextSample = 0;
        double nextPosition = 0.0;
        double tempo = 0.0;
        int numSamples = 0;
    };
    HostRun hostRun;

    // MIDI input, audio thread only (reset by prepareToPlay): the keys held, this block's key events in order (a block
    // with more than maxKeyEvents drops the surplus), the mode of the previous block and the
    // position of the phrase since the first key of Play while held.
    static constexpr int maxKeyEvents = 1024;
    tavro::HeldKeys heldKeys;
    std::array<KeyEvent, maxKeyEvents> keyEvents {};
    int32_t keyEventCount = 0;
    int32_t keyEventsApplied = 0;
    tavro::MidiInputMode lastInputMode = tavro::MidiInputMode::off;
    double heldPosition = 0.0;

    // The patterns, audio thread only (set by prepareToPlay): the program changes of this block in
    // order (past maxProgramEvents the last one is replaced, so that the latest choice stands);
    // the pattern last chosen by the "pattern" parameter or a program change; the parameter's
    // value in the previous block, since only a change of it chooses; the pattern that plays and
    // the position where its first step lies (0, or the start of the chain entry that plays it);
    // and, while the chain plays, its place.
    static constexpr int maxProgramEvents = 256;
    // The pattern requestPattern asked for, taken by the next block; noPatternRequest while none
    // waits. Written by any non-audio thread, exchanged by the audio thread.
    static constexpr int32_t noPatternRequest = -1;
    std::atomic<int32_t> patternRequest { noPatternRequest };
    std::array<ProgramEvent, maxProgramEvents> programEvents {};
    int32_t programEventCount = 0;
    int32_t programEventsApplied = 0;
    int32_t chosenPattern = 0;
    int32_t lastPatternParameter = 0;
    int32_t playingPattern = 0;
    double playOrigin = 0.0;
    vn::ChainPlace chainPlace;

    // The preview voice bank: audio thread only (silenced by prepareToPlay).
    tavro::PreviewVoices voices;

    // Preview sound of the current span, copied to every output channel unless it is all
    // zeros. Audio thread only.
    static constexpr int maxSpanSamples = 512;
    std::array<float, maxSpanSamples> spanOutput {};

    // The parameters' values, typed. Written through state on non-audio threads; read by the
    // audio thread once per block.
    const tavro::ParameterValues values { state };

    // Writers and readers: see playbackStatus().
    tavro::PublishedPlaybackStatus publishedStatus;

    // Writers: requestTransport (message thread), setStateInformation, prepareToPlay and
    // releaseResources. Reader: the audio thread, which takes it with an exchange against none at
    // the start of a block, so a later store replaces an untaken one.
    std::atomic<TransportRequest> transportRequest { TransportRequest::none };

    // The playing pattern of a restored state, noPattern when there is none. Writer:
    // setStateInformation. Reader: the audio thread, which plays it from its next block and only
    // then, once its status reports it, clears it with a compare-exchange, so that a restore
    // made meanwhile stands; and statePlayingPattern(), which thus never misses it.
    std::atomic<int32_t> restoredPattern { tavro::PlaybackStatus::noPattern };

    // Writers and readers: see editorSize().
    std::atomic<int32_t> editorWidth { EditorSize::defaultWidth };
    std::atomic<int32_t> editorHeight { EditorSize::defaultHeight };

    // The parameters as a state block stores them.
    std::vector<vn::StoredParameter> storedParameters() const;

    // LV2 only: the host's last reported position, carried across blocks it does not report.
    // Audio thread only.
    tavro::HostPositionHold lv2HostPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavroProcessor)
};

// createPluginFilter(), the plug-in entry point, is declared by juce_audio_processors.h.

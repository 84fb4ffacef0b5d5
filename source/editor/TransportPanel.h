// The transport panel at the top: PLAY, the transport state and the status line, and the host
// parameters of the preview (sync to the host, monitoring, preview sound, volume). The status line
// shows the tempo line (with the chain's place while the chain plays), or a message for a few
// seconds, or a warning until the producer next acts in the window. Message thread only.
#pragma once

#include "ChoiceBox.h"
#include "EditorPanel.h"
#include "Plugin.h"
#include "WorkingPhrase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavro
{

class TransportPanel final : public EditorPanel
{
public:
    TransportPanel (TavroProcessor&, const WorkingPhrase&, juce::LookAndFeel&);
    ~TransportPanel() override;

    // Whether sound can leave at all, asked at every poll and PLAY; unset, as in a plug-in host,
    // it always can.
    using AudioOutputCheck = std::function<bool()>;
    void setAudioOutputCheck (AudioOutputCheck check) { audioOutputOpen = std::move (check); }

    // Nothing is requested while nothing could play: the transport state says why, and a request
    // left waiting would start the phrase unasked once the reason has gone.
    void togglePlayback();
    // The poll's part, from the status the poll read: the transport state, and the tempo line
    // unless a message holds the line.
    void tick (const PlaybackStatus&);
    void showStatus (const juce::String&);
    // A message about the producer's data: held until producerActed(), then as long as any other.
    void showWarning (const juce::String&);
    // A click or a key in the window: a warning held until now has been seen.
    void producerActed();
    // When the message shown last stops holding the status line (the millisecond counter).
    double statusHeldUntil() const noexcept { return statusUntil; }
    void releaseStatusLine() noexcept { statusUntil = 0.0; }

    void paint (juce::Graphics&) override;

private:
    void addParameterControls();
    void attachParameters();
    void showTransport (const PlaybackStatus&);
    const char* reasonNothingPlays() const;

    // What the tempo line shows. Its text is built only when one of these changed: formatting it
    // on every tick was most of what an idle tick cost.
    struct TempoLine
    {
        double tempo = 0.0;
        bool following = false;
        int bars = 0;
        int inputKey = 0;
        bool flats = false; // the spelling of the phrase's key
        int inputShift = 0;
        bool degrees = false;
        // The chain entry that plays (noPattern while the chain does not), of how many.
        int chainEntry = PlaybackStatus::noPattern;
        int chainEntries = 0;
        vn::ChainEntry chainPlays {};

        bool operator== (const TempoLine& o) const noexcept
        {
            return tempo == o.tempo && following == o.following && bars == o.bars && inputKey == o.inputKey && flats == o.flats
                && inputShift == o.inputShift && degrees == o.degrees && chainEntry == o.chainEntry
                && chainEntries == o.chainEntries && chainPlays == o.chainPlays;
        }
    };
    TempoLine currentTempoLine (const PlaybackStatus&) const;
    void showTempoLine (const PlaybackStatus&);
    static juce::String inputShiftText (const TempoLine&);
    static juce::String chainPlaceText (const TempoLine&);

    TavroProcessor& processor;
    const WorkingPhrase& phrase;

    juce::TextButton playButton { "PLAY" };
    juce::Label transportState, statusLine;
    juce::ToggleButton followToggle { "SYNC TO DAW" }, monitorToggle { "MONITOR SOUND" };
    ChoiceBox toneBox;
    juce::Slider levelSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> followAttachment, monitorAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> toneAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> levelAttachment;

    AudioOutputCheck audioOutputOpen;
    double statusUntil = 0.0;
    bool warningHeld = false;
    std::optional<TempoLine> tempoLineShown; // none while a message holds the status line
};

} // namespace tavro

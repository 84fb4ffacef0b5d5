#include "TransportPanel.h"
#include "ChainPanel.h"
#include "EditorDrawing.h"
#include "Palette.h"

#include <cmath>
#include <limits>

namespace tavro
{

namespace
{
constexpr double statusHoldMilliseconds = 5000.0;
} // namespace

TransportPanel::TransportPanel (TavroProcessor& owner, const WorkingPhrase& workingPhrase, juce::LookAndFeel& look)
    : EditorPanel ("Transport", look), processor (owner), phrase (workingPhrase)
{
    // In the panel before they are styled: some controls take colours from the look then.
    place ("playButton", { &playButton });
    place ("transportState", { &transportState });
    place ("statusLine", { &statusLine });
    place ("followToggle", { &followToggle });
    place ("monitorToggle", { &monitorToggle });
    place ("toneBox", { &toneBox });
    place ("levelSlider", { &levelSlider });

    addParameterControls();
    attachParameters();

    statusLine.setName ("Status line");
    editorDrawing::setTextStyle (statusLine, palette::lineText, 14.0f);
    transportState.setName ("Transport state");
    transportState.setColour (juce::Label::textColourId, palette::ink);
    transportState.setFont (EditorTypeface::forEditor ({ 21.0f, juce::Font::bold }));
}

TransportPanel::~TransportPanel() = default;

void TransportPanel::addParameterControls()
{
    playButton.setName ("Play or stop melody");
    playButton.setComponentID ("transportPlay");
    playButton.setWantsKeyboardFocus (true);
    // First in the panel as it reads, although the toggles beside it start higher.
    playButton.setExplicitFocusOrder (1);
    playButton.setTooltip ("Play or stop TAVRO. Audition at the DAW tempo even when its transport is stopped. "
                           "Space also toggles playback.");
    playButton.setColour (juce::TextButton::buttonColourId, palette::accent);
    playButton.setColour (juce::TextButton::textColourOffId, palette::bg);
    playButton.onClick = [this] { togglePlayback(); };

    followToggle.setName ("SYNC TO DAW");
    followToggle.setTooltip ("Use DAW tempo and follow its playback. Local PLAY/STOP temporarily overrides "
                             "transport until the next DAW start/stop.");
    monitorToggle.setName ("MONITOR SOUND");
    monitorToggle.setTooltip ("Listen through TAVRO's internal audition sound. Switching this off keeps MIDI "
                              "output active.");

    toneBox.addItemList (juce::StringArray (tavro::parameters::toneBoxTexts.data(), (int) tavro::parameters::toneBoxTexts.size()), 1);
    toneBox.setName ("Audition sound");
    toneBox.setTooltip ("Audition sound only. MIDI export works with any destination synth.");

    levelSlider.setName ("Audition volume");
    levelSlider.setTooltip ("Internal audition volume only. Does not change MIDI velocities.");
    levelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    levelSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 26);
    levelSlider.setRange (0.0, 0.5, 0.001);
    levelSlider.setColour (juce::Slider::thumbColourId, palette::accent);
}

void TransportPanel::attachParameters()
{
    using Attachments = juce::AudioProcessorValueTreeState;
    namespace ids = tavro::parameters;
    auto& parameters = processor.state;
    followAttachment = std::make_unique<Attachments::ButtonAttachment> (parameters, ids::follow.id, followToggle);
    monitorAttachment = std::make_unique<Attachments::ButtonAttachment> (parameters, ids::monitor.id, monitorToggle);
    toneAttachment = std::make_unique<Attachments::ComboBoxAttachment> (parameters, ids::tone.id, toneBox);
    levelAttachment = std::make_unique<Attachments::SliderAttachment> (parameters, ids::level.id, levelSlider);

    // The attachment installs the parameter's own text; the level reads better as a percentage of
    // the loudest sensible preview, 0.5.
    levelSlider.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value * 200.0)) + "%"; };
    levelSlider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / 200.0; };
    levelSlider.updateText();
}

void TransportPanel::paint (juce::Graphics& g)
{
    using editorDrawing::drawBoldText, editorDrawing::designArea;
    namespace L = editorLayout;
    using J = juce::Justification;
    drawBoldText (g, "PREVIEW SOUND", palette::secondaryText, 12.0f, designArea (L::toneCaption), J::centredLeft);
    drawBoldText (g, "VOLUME", palette::secondaryText, 12.0f, designArea (L::volumeCaption), J::centredLeft);
}

void TransportPanel::togglePlayback()
{
    if (reasonNothingPlays() != nullptr)
        return;

    using Request = TavroProcessor::TransportRequest;
    processor.requestTransport (processor.playbackStatus().playing ? Request::stop : Request::play);
}

// Without an audio device no block runs at all; in Play while held the keys alone start and stop
// the phrase, and the processor drops PLAY and STOP.
const char* TransportPanel::reasonNothingPlays() const
{
    if (audioOutputOpen && ! audioOutputOpen())
        return "No audio output: open Options > Audio/MIDI Settings";
    if (processor.parameterValues().midiInput() == tavro::MidiInputMode::playWhileHeld)
        return "Waiting for a key";
    return nullptr;
}

// Each control repaints itself when its text really changes, so an idle tick repaints nothing.
void TransportPanel::tick (const PlaybackStatus& status)
{
    showTransport (status);
    if (juce::Time::getMillisecondCounterHiRes() > statusUntil)
        showTempoLine (status);
}

// With no audio device the last status reported may still say playing; nothing sounds, so the
// button offers PLAY. Keys held in Play while held play the preview whatever the host does.
void TransportPanel::showTransport (const PlaybackStatus& status)
{
    const bool outputOpen = ! audioOutputOpen || audioOutputOpen();
    const bool playing = outputOpen && status.playing;
    const bool keysPlay = processor.parameterValues().midiInput() == tavro::MidiInputMode::playWhileHeld;

    playButton.setButtonText (playing ? "STOP" : "PLAY");

    const auto* reason = reasonNothingPlays();
    const char* state = ! playing ? (reason != nullptr ? reason : "Ready to play")
                      : (status.following && ! status.localOverride && ! keysPlay) ? "Playing with your DAW"
                                                                                   : "Preview playing";
    transportState.setText (state, juce::dontSendNotification);
}

TransportPanel::TempoLine TransportPanel::currentTempoLine (const PlaybackStatus& status) const
{
    TempoLine line { status.tempo,
                     status.following,
                     phrase.melody().length / 16,
                     status.inputKey,
                     vn::spellsWithFlats (phrase.melody().key, phrase.melody().scale),
                     status.inputShift,
                     processor.parameterValues().midiInput() == tavro::MidiInputMode::followScale };

    // The entry counts in the chain the editor shows, which the live one follows at once.
    const auto& bank = phrase.bank();
    if (status.chainEntry >= 0 && status.chainEntry < bank.chainLength)
    {
        line.chainEntry = status.chainEntry;
        line.chainEntries = bank.chainLength;
        line.chainPlays = bank.chain[(size_t) status.chainEntry];
    }
    return line;
}

void TransportPanel::showTempoLine (const PlaybackStatus& status)
{
    const auto line = currentTempoLine (status);
    if (line == tempoLineShown)
        return;

    statusLine.setText (juce::String (line.tempo, 1) + " BPM  /  " + (line.following ? "DAW tempo" : "Internal tempo")
                            + "  /  " + editorDrawing::barCount (line.bars) + inputShiftText (line) + chainPlaceText (line),
                        juce::dontSendNotification);
    tempoLineShown = line;
}

// The key played in and the shift it gives the phrase as it sounds (the roll shows the phrase
// as written): semitones, or scale degrees when following the scale. Empty while no key counts.
juce::String TransportPanel::inputShiftText (const TempoLine& line)
{
    if (line.inputKey == tavro::HeldKeys::noKey)
        return {};

    const int shift = line.inputShift;
    return "  /  Input: " + editorDrawing::noteName (line.inputKey, line.flats) + "  " + (shift > 0 ? "+" : "") + juce::String (shift)
         + (line.degrees ? (std::abs (shift) == 1 ? " degree" : " degrees") : "");
}

// "Chain 3/6: C ×2": the entry from 1, of how many, and what it plays. Empty unless the chain plays.
juce::String TransportPanel::chainPlaceText (const TempoLine& line)
{
    if (line.chainEntry == PlaybackStatus::noPattern)
        return {};

    return "  /  Chain " + juce::String (line.chainEntry + 1) + "/" + juce::String (line.chainEntries) + ": "
         + ChainPanel::entryText (line.chainPlays);
}

void TransportPanel::showStatus (const juce::String& text)
{
    statusLine.setText (text, juce::dontSendNotification);
    tempoLineShown.reset();
    warningHeld = false;
    statusUntil = juce::Time::getMillisecondCounterHiRes() + statusHoldMilliseconds;
}

// A slow start may draw the window long after the message was given, and nobody may be looking
// at it then: no timer can know when the producer has read it.
void TransportPanel::showWarning (const juce::String& text)
{
    showStatus (text);
    warningHeld = true;
    statusUntil = std::numeric_limits<double>::infinity();
}

// From the producer's first action on, the warning stays as long as any message, so that a click
// that only brings the window to the front does not take it away at once.
void TransportPanel::producerActed()
{
    if (! warningHeld)
        return;

    warningHeld = false;
    statusUntil = juce::Time::getMillisecondCounterHiRes() + statusHoldMilliseconds;
}

} // namespace tavro

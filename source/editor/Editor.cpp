// The editor window: construction, layout on the scaled design canvas, the refresh of the
// controls from the working phrase and the 20 Hz status poll. Message thread only.
#include "Editor.h"
#include "EditorDrawing.h"
#include "EditorSettings.h"
#include "EditorTypeface.h"
#include "GlyphCacheRoom.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

namespace
{
constexpr float minimumScale = 0.6f;
constexpr float maximumScale = 1.5f;
constexpr int tooltipDelayMilliseconds = 650;
constexpr double statusHoldMilliseconds = 5000.0;

// Display-size items after "Fit screen": item id = index + 2.
constexpr std::array<int, 6> sizePercents { 60, 75, 90, 100, 125, 150 };
constexpr int fitScreenId = 1;

juce::Font plainFont (float height) { return EditorTypeface::forEditor (juce::Font (height)); }

void setTextColour (juce::Label& label, juce::Colour colour, juce::Font font)
{
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (font);
}
} // namespace

TavroEditor::TavroEditor (TavroProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      audioProcessor (owner),
      workingPhrase (owner, [this] (WorkingPhrase::Refusal refusal) { showRefusal (refusal); })
{
    makeRoomForEditorGlyphs();
    setOpaque (true);
    // Repaints render into this image, whose origin never moves, and reach the window as copies.
    // Drawn straight into the window, a repaint starting elsewhere in it would place antialiased
    // edges a little differently from a full repaint.
    setCachedComponentImage (image = new EditorImage (*this));
    setWantsKeyboardFocus (true);
    setLookAndFeel (&look);
    setResizable (true, true);
    using Size = TavroProcessor::EditorSize;
    setResizeLimits (Size::minWidth, Size::minHeight, Size::maxWidth, Size::maxHeight);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    addScaled (pianoRoll);
    addSettingControls();
    addCommandButtons();
    addParameterControls();
    attachParameters();
    addStepControls();
    addReadouts();

    ready = true;
    const auto size = audioProcessor.editorSize();
    setSize (size.width, size.height);
    resized();
    fitScreen (true);
    sync();
    timerCallback();
    addMouseListener (&pointerWatch, true);
}

TavroEditor::~TavroEditor()
{
    removeMouseListener (&pointerWatch);
    setLookAndFeel (nullptr);
}

void TavroEditor::addScaled (juce::Component& component)
{
    addAndMakeVisible (component);
    scaledComponents.push_back (&component);
}

void TavroEditor::addSettingControls()
{
    using namespace editorSettings;

    for (size_t i = 0; i < settingLabels.size(); ++i)
    {
        auto& label = settingLabels[i];
        label.setText (texts[i].caption, juce::dontSendNotification);
        setTextColour (label, palette::secondaryText, plainFont (13.0f));
        addScaled (label);
    }

    const auto items = choiceItems();
    for (size_t i = 0; i < settingBoxes.size(); ++i)
    {
        auto& box = settingBoxes[i];
        box.setName (texts[i].caption);
        box.setTooltip (texts[i].tooltip);
        box.onChange = [this] { settingsChanged(); };
        addScaled (box);
        box.addItemList (items[i], 1);
    }

    for (size_t i = 0; i < settingSliders.size(); ++i)
    {
        auto& slider = settingSliders[i];
        const auto& text = texts[(size_t) boxCount + i];
        slider.setName (text.caption);
        slider.setTooltip (text.tooltip);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 26);
        slider.setRange (sliders[i].minimum, sliders[i].maximum, 1.0);
        slider.setColour (juce::Slider::thumbColourId, palette::accent);
        slider.onValueChange = [this] { settingsChanged(); };
        slider.onDragStart = [this]
        {
            checkpoint();
            workingPhrase.setGestureActive (true);
        };
        slider.onDragEnd = [this] { workingPhrase.setGestureActive (false); };
        addScaled (slider);
    }

    seedEditor.setName ("Generation seed");
    seedEditor.setTooltip (texts[seedIndex].tooltip);
    seedEditor.setFont (plainFont (14.0f));
    seedEditor.onTextChange = [this] { settingsChanged(); };
    addScaled (seedEditor);

    // Opening the editor must not replace the producer's phrase: the first starting point is only
    // shown as selected, and a preset applies when the user picks one.
    startBox.addItemList (editorSettings::namesOf (vn::startingPointNames), 1);
    startBox.setSelectedId (1, juce::dontSendNotification);
    startBox.onChange = [this] { startingPointChosen(); };
    addScaled (startBox);
}

void TavroEditor::addCommandButtons()
{
    for (auto* button : { &playButton, &generateButton, &variationButton, &undoButton, &redoButton, &reverseButton,
                          &rotateButton, &degreeUpButton, &degreeDownButton, &saveMidiButton, &savePhraseButton,
                          &openPhraseButton })
    {
        button->setName (button->getButtonText());
        button->setWantsKeyboardFocus (true);
        addScaled (*button);
    }

    dragButton.setWantsKeyboardFocus (true);
    for (auto* component : std::initializer_list<juce::Component*> { &dragButton, &followToggle, &monitorToggle,
                                                                     &toneBox, &sizeBox, &levelSlider, &inputBox })
        addScaled (*component);

    playButton.onClick = [this] { playClicked(); };
    generateButton.onClick = [this] { generatePhrase (false); };
    variationButton.onClick = [this] { generatePhrase (true); };
    undoButton.onClick = [this] { history (false); };
    redoButton.onClick = [this] { history (true); };
    reverseButton.onClick = [this] { transform (Transform::reverse); };
    rotateButton.onClick = [this] { transform (Transform::rotate); };
    degreeUpButton.onClick = [this] { transform (Transform::degreeUp); };
    degreeDownButton.onClick = [this] { transform (Transform::degreeDown); };
    saveMidiButton.onClick = [this] { fileAction (FileAction::saveMidi); };
    savePhraseButton.onClick = [this] { fileAction (FileAction::savePhrase); };
    openPhraseButton.onClick = [this] { fileAction (FileAction::openPhrase); };
    dragButton.onDragStart = [this] { startMidiDrag(); };
}

void TavroEditor::addParameterControls()
{
    toneBox.addItemList (juce::StringArray (tavro::parameters::toneBoxTexts.data(), (int) tavro::parameters::toneBoxTexts.size()), 1);

    playButton.setName ("Play or stop melody");
    playButton.setComponentID ("transportPlay");
    playButton.setTooltip ("Play or stop TAVRO. Audition at the DAW tempo even when its transport is stopped. "
                           "Space also toggles playback.");
    playButton.setColour (juce::TextButton::buttonColourId, palette::accent);
    playButton.setColour (juce::TextButton::textColourOffId, palette::bg);

    generateButton.setTooltip ("Create a new melody with the settings below. Locked notes are preserved.");
    generateButton.setColour (juce::TextButton::buttonColourId, palette::generateButtonBody);
    generateButton.setColour (juce::TextButton::textColourOffId, palette::bg);

    variationButton.setTooltip ("Change part of this melody while preserving locked notes. Undo is available.");

    dragButton.setName ("DRAG MIDI");
    dragButton.setTooltip ("Drag this melody as a MIDI file onto a DAW instrument track. SAVE MIDI is the fallback.");
    dragButton.setColour (juce::TextButton::buttonColourId, palette::dragButtonBody);

    followToggle.setName ("SYNC TO DAW");
    followToggle.setTooltip ("Use DAW tempo and follow its playback. Local PLAY/STOP temporarily overrides "
                             "transport until the next DAW start/stop.");
    monitorToggle.setName ("MONITOR SOUND");
    monitorToggle.setTooltip ("Listen through TAVRO's internal audition sound. Switching this off keeps MIDI "
                              "output active.");

    toneBox.setName ("Audition sound");
    toneBox.setTooltip ("Audition sound only. MIDI export works with any destination synth.");

    levelSlider.setName ("Audition volume");
    levelSlider.setTooltip ("Internal audition volume only. Does not change MIDI velocities.");
    levelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    levelSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 26);
    levelSlider.setRange (0.0, 0.5, 0.001);
    levelSlider.setColour (juce::Slider::thumbColourId, palette::accent);

    inputBox.setName ("MIDI input");
    inputBox.setTooltip ("What keys played into TAVRO do: Transpose moves the melody to the key, Follow scale "
                         "moves it along its own scale, Play while held plays it only while a key is held.");
    inputBox.addItemList (tavro::parameters::midiInput.choiceNames(), 1);

    sizeBox.setName ("Display size");
    sizeBox.setComponentID ("viewSize");
    sizeBox.setTooltip ("Scale the entire interface, including text. Fit Screen adapts it to this display. "
                        "You can also drag the window corner.");
    sizeBox.addItem ("Fit screen", fitScreenId);
    for (size_t i = 0; i < sizePercents.size(); ++i)
        sizeBox.addItem (juce::String (sizePercents[i]) + "%", (int) i + 2);
    sizeBox.onChange = [this] { displaySizeChosen(); };
}

void TavroEditor::attachParameters()
{
    using Attachments = juce::AudioProcessorValueTreeState;
    namespace ids = tavro::parameters;
    auto& parameters = audioProcessor.state;
    followAttachment = std::make_unique<Attachments::ButtonAttachment> (parameters, ids::follow.id, followToggle);
    monitorAttachment = std::make_unique<Attachments::ButtonAttachment> (parameters, ids::monitor.id, monitorToggle);
    toneAttachment = std::make_unique<Attachments::ComboBoxAttachment> (parameters, ids::tone.id, toneBox);
    inputAttachment = std::make_unique<Attachments::ComboBoxAttachment> (parameters, ids::midiInput.id, inputBox);
    levelAttachment = std::make_unique<Attachments::SliderAttachment> (parameters, ids::level.id, levelSlider);

    // The attachment installs the parameter's own text; the level reads better as a percentage of
    // the loudest sensible preview, 0.5.
    levelSlider.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value * 200.0)) + "%"; };
    levelSlider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / 200.0; };
    levelSlider.updateText();
}

void TavroEditor::addStepControls()
{
    using Flag = WorkingPhrase::StepFlag;
    struct StepToggle
    {
        Flag flag;
        const char* caption;
    };
    constexpr std::array<StepToggle, 4> toggles { { { Flag::rest, "REST" },
                                                    { Flag::accent, "ACCENT" },
                                                    { Flag::slide, "SLIDE" },
                                                    { Flag::lock, "LOCK" } } };
    for (const auto& [flag, caption] : toggles)
    {
        auto& toggle = stepToggles[(size_t) flag];
        addScaled (toggle);
        toggle.setButtonText (caption);
        toggle.onClick = [this, flag = flag] { stepFlagClicked (flag); };
    }
}

void TavroEditor::addReadouts()
{
    addScaled (statusLine);
    setTextColour (statusLine, palette::lineText, plainFont (14.0f));
    addScaled (stepInfo);
    setTextColour (stepInfo, palette::ink, plainFont (14.0f));
    addScaled (hintLine);
    setTextColour (hintLine, palette::lineText, plainFont (13.0f));
    hintLine.setText ("Draw pitch   Shift: rest   Right-click: accent   Alt: lock   Ctrl: slide   Arrows: edit",
                      juce::dontSendNotification);
    addScaled (transportState);
    setTextColour (transportState, palette::ink, EditorTypeface::forEditor ({ 21.0f, juce::Font::bold }));
}

void TavroEditor::layOut()
{
    using Controls = std::vector<juce::Component*>;
    const auto some = [] (auto& controls, int first, int count)
    {
        Controls part;
        for (int i = first; i < first + count; ++i)
            part.push_back (&controls[(size_t) i]);
        return part;
    };

    // The controls at each named box of the layout, a row's in its order. The canvas and the roll
    // are painted.
    using editorSettings::boxCount, editorSettings::sliderCount, editorSettings::seedIndex;
    constexpr int rowCount = boxCount / 2;
    const std::pair<std::string_view, Controls> placed[] {
        { "inputBox", { &inputBox } },
        { "sizeBox", { &sizeBox } },
        { "playButton", { &playButton } },
        { "transportState", { &transportState } },
        { "statusLine", { &statusLine } },
        { "followToggle", { &followToggle } },
        { "monitorToggle", { &monitorToggle } },
        { "toneBox", { &toneBox } },
        { "levelSlider", { &levelSlider } },
        { "startBox", { &startBox } },
        { "generateButton", { &generateButton } },
        { "variationButton", { &variationButton } },
        { "choiceLabelsTop", some (settingLabels, 0, rowCount) },
        { "choiceBoxesTop", some (settingBoxes, 0, rowCount) },
        { "choiceLabelsBottom", some (settingLabels, rowCount, rowCount) },
        { "choiceBoxesBottom", some (settingBoxes, rowCount, rowCount) },
        { "sliderLabels", some (settingLabels, boxCount, sliderCount) },
        { "sliders", some (settingSliders, 0, sliderCount) },
        { "hintLine", { &hintLine } },
        { "undoButton", { &undoButton } },
        { "redoButton", { &redoButton } },
        { "stepInfo", { &stepInfo } },
        { "stepToggles", some (stepToggles, 0, (int) stepToggles.size()) },
        { "seedLabel", { &settingLabels[seedIndex] } },
        { "seedEditor", { &seedEditor } },
        { "reverseButton", { &reverseButton } },
        { "rotateButton", { &rotateButton } },
        { "degreeUpButton", { &degreeUpButton } },
        { "degreeDownButton", { &degreeDownButton } },
        { "openPhraseButton", { &openPhraseButton } },
        { "savePhraseButton", { &savePhraseButton } },
        { "saveMidiButton", { &saveMidiButton } },
        { "dragButton", { &dragButton } },
    };

    for (const auto& named : editorLayout::namedBoxes)
    {
        const auto controls = std::find_if (std::begin (placed), std::end (placed),
                                            [&named] (const auto& p) { return p.first == named.name; });
        if (controls == std::end (placed))
            continue;

        jassert ((int) controls->second.size() == named.boxes.count);
        for (int i = 0; i < std::min ((int) controls->second.size(), named.boxes.count); ++i)
        {
            const auto box = named.boxes[i];
            controls->second[(size_t) i]->setBounds (box.x, box.y, box.width, box.height);
        }
    }
}

void TavroEditor::resized()
{
    if (! ready)
        return;

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    viewScale = std::min (width / (float) designWidth, height / (float) designHeight);
    viewTransform = juce::AffineTransform::scale (viewScale)
                        .translated ((width - (float) designWidth * viewScale) * 0.5f,
                                     (height - (float) designHeight * viewScale) * 0.5f);

    layOut();
    for (auto* component : scaledComponents)
        component->setTransform (viewTransform);

    using Size = TavroProcessor::EditorSize;
    audioProcessor.setEditorSize ({ juce::jlimit (Size::minWidth, Size::maxWidth, getWidth()),
                                    juce::jlimit (Size::minHeight, Size::maxHeight, getHeight()) });
    showScaleInSizeBox();
}

void TavroEditor::showScaleInSizeBox()
{
    const int percent = juce::roundToInt (viewScale * 100.0f);
    const auto item = std::find (sizePercents.begin(), sizePercents.end(), percent);

    if (item != sizePercents.end())
    {
        sizeBox.setSelectedId ((int) (item - sizePercents.begin()) + 2, juce::dontSendNotification);
        return;
    }

    sizeBox.setSelectedId (0, juce::dontSendNotification);
    sizeBox.setText (juce::String (percent) + "%", juce::dontSendNotification);
}

void TavroEditor::displaySizeChosen()
{
    const int id = sizeBox.getSelectedId();
    if (id == fitScreenId)
        fitScreen (false);
    else if (id >= 2 && id < 2 + (int) sizePercents.size())
        setViewScale ((float) sizePercents[(size_t) id - 2] / 100.0f);
}

void TavroEditor::setViewScale (float scale)
{
    const auto clamped = juce::jlimit (minimumScale, maximumScale, scale);
    setSize (juce::roundToInt ((float) designWidth * clamped), juce::roundToInt ((float) designHeight * clamped));
}

void TavroEditor::fitScreen (bool neverGrow)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    auto scale = std::min ((float) (area.getWidth() - 60) / (float) designWidth,
                           (float) (area.getHeight() - 100) / (float) designHeight);
    if (neverGrow)
        scale = std::min (scale, viewScale);

    setViewScale (scale);
}

void TavroEditor::sync()
{
    using namespace editorSettings;
    syncing = true;
    const auto& m = workingPhrase.melody();

    for (size_t i = 0; i < settingBoxes.size(); ++i)
        settingBoxes[i].setSelectedId (idForValue ((int) i, m.*boxFields[i]), juce::dontSendNotification);

    for (size_t i = 0; i < settingSliders.size(); ++i)
        settingSliders[i].setValue (m.*sliders[i].field, juce::dontSendNotification);

    seedEditor.setText (juce::String (m.seed), juce::dontSendNotification);

    const int selectedStep = workingPhrase.selectedStep();
    const auto& step = m.steps[(size_t) selectedStep];
    const std::array<bool, 4> stepFlags { step.rest, step.accent, step.slide, step.locked };
    for (size_t i = 0; i < stepToggles.size(); ++i)
        stepToggles[i].setToggleState (stepFlags[i], juce::dontSendNotification);

    stepInfo.setText ("STEP " + juce::String (selectedStep + 1) + "   /   "
                          + editorDrawing::noteName (m.note (step.degree)) + "   /   "
                          + juce::String (m.length / 16) + " bars",
                      juce::dontSendNotification);

    undoButton.setEnabled (workingPhrase.canUndo());
    redoButton.setEnabled (workingPhrase.canRedo());

    syncing = false;
    pianoRoll.showChanges();
}

// Each control repaints itself when its text, caption or enablement really changes, so an idle
// tick repaints nothing; a playing one only moves the play head over the editor's kept image.
void TavroEditor::timerCallback()
{
    adoptOutsideChange();
    showTransport();
    if (juce::Time::getMillisecondCounterHiRes() > statusUntil)
        showTempoLine();
    pianoRoll.showPlayHead (audioProcessor.playbackStatus().phrasePosition);
}

void TavroEditor::PointerWatch::mouseEnter (const juce::MouseEvent&)
{
    if (! editor.tooltips)
        editor.tooltips.emplace (&editor, tooltipDelayMilliseconds);
}

void TavroEditor::PointerWatch::mouseExit (const juce::MouseEvent&)
{
    if (! editor.isMouseOver (true))
        editor.tooltips.reset();
}

void TavroEditor::adoptOutsideChange()
{
    if (workingPhrase.adoptOutsideChange())
        sync();
}

void TavroEditor::showTransport()
{
    const auto status = audioProcessor.playbackStatus();
    const bool playing = status.playing;
    const bool following = status.following;
    const bool localOverride = status.localOverride;

    playButton.setButtonText (playing ? "STOP" : "PLAY");

    const char* state = ! playing ? "Ready to play"
                      : (following && ! localOverride) ? "Playing with your DAW"
                                                       : "Preview playing";
    transportState.setText (state, juce::dontSendNotification);

    settingSliders[editorSettings::tempoSlider].setEnabled (! following);
    settingLabels[editorSettings::boxCount + editorSettings::tempoSlider].setEnabled (! following);
}

TavroEditor::TempoLine TavroEditor::currentTempoLine() const
{
    const auto status = audioProcessor.playbackStatus();
    return { status.tempo,
             status.following,
             workingPhrase.melody().length / 16,
             status.inputKey,
             status.inputShift,
             audioProcessor.parameterValues().midiInput() == tavro::MidiInputMode::followScale };
}

void TavroEditor::showTempoLine()
{
    const auto line = currentTempoLine();
    if (line == tempoLineShown)
        return;

    statusLine.setText (juce::String (line.tempo, 1) + " BPM  /  " + (line.following ? "DAW tempo" : "Internal tempo")
                            + "  /  " + juce::String (line.bars) + " bars" + inputShiftText (line),
                        juce::dontSendNotification);
    tempoLineShown = line;
}

// The key played in and the shift it gives the phrase as it sounds (the roll shows the phrase
// as written): semitones, or scale degrees when following the scale. Empty while no key counts.
juce::String TavroEditor::inputShiftText (const TempoLine& line)
{
    if (line.inputKey == tavro::HeldKeys::noKey)
        return {};

    const int shift = line.inputShift;
    return "  /  Input: " + editorDrawing::noteName (line.inputKey) + "  " + (shift > 0 ? "+" : "") + juce::String (shift)
         + (line.degrees ? (std::abs (shift) == 1 ? " degree" : " degrees") : "");
}

void TavroEditor::showStatus (const juce::String& text)
{
    statusLine.setText (text, juce::dontSendNotification);
    tempoLineShown.reset();
    statusUntil = juce::Time::getMillisecondCounterHiRes() + statusHoldMilliseconds;
}

void TavroEditor::playClicked()
{
    using Request = TavroProcessor::TransportRequest;
    audioProcessor.requestTransport (audioProcessor.playbackStatus().playing ? Request::stop : Request::play);
}

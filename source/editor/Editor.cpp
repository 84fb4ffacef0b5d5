// The editor window: construction, the scaled design canvas, the refresh of the panels from the
// working phrase, the keys and the 20 Hz status poll. Message thread only.
#include "Editor.h"
#include "EditorDrawing.h"
#include "EditorTypeface.h"
#include "GlyphCacheRoom.h"

#include <algorithm>

namespace
{
constexpr float minimumScale = 0.6f;
constexpr float maximumScale = 1.5f;
constexpr int tooltipDelayMilliseconds = 650;

// Display-size items after "Fit screen": item id = index + 2.
constexpr std::array<int, 6> sizePercents { 60, 75, 90, 100, 125, 150 };
constexpr int fitScreenId = 1;

// With Ctrl held the window system may deliver a control character as the text, so the key
// code decides as well.
bool isLetter (const juce::KeyPress& key, char upperCase)
{
    const auto matches = [upperCase] (juce::juce_wchar c) { return juce::CharacterFunctions::toUpperCase (c) == upperCase; };
    return matches (key.getTextCharacter()) || matches ((juce::juce_wchar) key.getKeyCode());
}

bool isUndoLetter (const juce::KeyPress& key) { return isLetter (key, 'Z'); }

// The keys of the step toggles, each the first letter of its caption.
using StepFlag = tavro::WorkingPhrase::StepFlag;
constexpr std::pair<char, StepFlag> stepFlagKeys[] { { 'R', StepFlag::rest },
                                                     { 'A', StepFlag::accent },
                                                     { 'S', StepFlag::slide },
                                                     { 'L', StepFlag::lock } };
} // namespace

TavroEditor::TavroEditor (TavroProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      audioProcessor (owner),
      workingPhrase (owner, [this] (tavro::WorkingPhrase::Refusal refusal) { showRefusal (refusal); })
{
    tavro::makeRoomForEditorGlyphs();
    setOpaque (true);
    // Repaints render into this image, whose origin never moves, and reach the window as copies.
    // Drawn straight into the window, a repaint starting elsewhere in it would place antialiased
    // edges a little differently from a full repaint.
    setCachedComponentImage (image = new tavro::EditorImage (*this));
    setWantsKeyboardFocus (true);
    // Tab goes round the editor's own controls, not on into a host's or the stand-alone
    // window's.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setLookAndFeel (&look);
    setResizable (true, true);
    using Size = TavroProcessor::EditorSize;
    setResizeLimits (Size::minWidth, Size::minHeight, Size::maxWidth, Size::maxHeight);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    addAndMakeVisible (pianoRoll);
    for (auto* panel : panels)
        addAndMakeVisible (*panel);
    addHeaderControls();

    ready = true;
    const auto size = audioProcessor.editorSize();
    setSize (size.width, size.height);
    resized();
    fitScreen (true);
    offerFittingSizes();
    sync();
    timerCallback();
    addMouseListener (&pointerWatch, true);
}

TavroEditor::~TavroEditor()
{
    removeMouseListener (&pointerWatch);
    setLookAndFeel (nullptr);
}

void TavroEditor::addHeaderControls()
{
    inputBox.setName ("MIDI input");
    inputBox.setTooltip ("What keys played into TAVRO do: Transpose moves the melody to the key, Follow scale "
                         "moves it along its own scale, Play while held plays it only while a key is held.");
    inputBox.addItemList (tavro::parameters::midiInput.choiceNames(), 1);
    inputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        audioProcessor.state, tavro::parameters::midiInput.id, inputBox);

    sizeBox.setName ("Display size");
    sizeBox.setComponentID ("viewSize");
    sizeBox.setTooltip ("Scale the entire interface, including text. Fit Screen adapts it to this display. "
                        "You can also drag the window corner.");
    sizeBox.addItem ("Fit screen", fitScreenId);
    for (size_t i = 0; i < sizePercents.size(); ++i)
        sizeBox.addItem (juce::String (sizePercents[i]) + "%", (int) i + 2);
    sizeBox.onChange = [this] { displaySizeChosen(); };
    sizeBox.beforePopup = [this] { offerFittingSizes(); };

    // Tab reads the canvas top to bottom: the header's boxes first, then each panel's controls,
    // the panels spanning the canvas from its top.
    int focusOrder = 1;
    for (auto [box, layoutBox] : { std::pair { &inputBox, tavro::editorLayout::inputBox }, std::pair { &sizeBox, tavro::editorLayout::sizeBox } })
    {
        box->setBounds (designArea (layoutBox));
        box->setExplicitFocusOrder (focusOrder++);
        addAndMakeVisible (*box);
    }
}

void TavroEditor::resized()
{
    if (! ready)
        return;

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    scale = std::min (width / (float) designWidth, height / (float) designHeight);
    viewTransform = juce::AffineTransform::scale (scale)
                        .translated ((width - (float) designWidth * scale) * 0.5f,
                                     (height - (float) designHeight * scale) * 0.5f);

    // The roll and the panels span the canvas; the header's two boxes sit at their design boxes.
    // The window's resizing corner stays in window pixels.
    pianoRoll.setTransform (viewTransform);
    for (auto* panel : panels)
        panel->setTransform (viewTransform);
    inputBox.setTransform (viewTransform);
    sizeBox.setTransform (viewTransform);

    using Size = TavroProcessor::EditorSize;
    audioProcessor.setEditorSize ({ juce::jlimit (Size::minWidth, Size::maxWidth, getWidth()),
                                    juce::jlimit (Size::minHeight, Size::maxHeight, getHeight()) });
    showScaleInSizeBox();
}

void TavroEditor::showScaleInSizeBox()
{
    const int percent = juce::roundToInt (scale * 100.0f);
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

void TavroEditor::setViewScale (float newScale)
{
    const auto clamped = juce::jlimit (minimumScale, largestScale(), newScale);
    setSize (juce::roundToInt ((float) designWidth * clamped), juce::roundToInt ((float) designHeight * clamped));
}

const juce::Displays::Display* TavroEditor::displayShowingEditor() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (getScreenBounds());
    return display != nullptr ? display : displays.getPrimaryDisplay();
}

// The window around the editor adds its own parts (the stand-alone app's title bar and border);
// a host's window manager may add more, which the editor cannot know.
float TavroEditor::largestScale() const
{
    const auto* display = displayShowingEditor();
    if (display == nullptr)
        return maximumScale;

    const auto* window = getTopLevelComponent();
    const auto frameWidth = std::max (0, window->getWidth() - getWidth());
    const auto frameHeight = std::max (0, window->getHeight() - getHeight());
    const auto area = display->userArea;
    const auto fitting = std::min ((float) (area.getWidth() - frameWidth) / (float) designWidth,
                                   (float) (area.getHeight() - frameHeight) / (float) designHeight);
    return juce::jlimit (minimumScale, maximumScale, fitting);
}

// Sizes that would reach past the display are greyed out in the list, and neither a drag of the
// window's corner nor a host can make the editor larger.
void TavroEditor::offerFittingSizes()
{
    const auto largest = largestScale();
    for (size_t i = 0; i < sizePercents.size(); ++i)
        sizeBox.setItemEnabled ((int) i + 2, (float) sizePercents[i] <= largest * 100.0f + 0.01f);

    // The limits alone: the editor keeps its size until the next resize.
    using Size = TavroProcessor::EditorSize;
    getConstrainer()->setSizeLimits (Size::minWidth, Size::minHeight,
                                     std::min (Size::maxWidth, juce::roundToInt ((float) designWidth * largest)),
                                     std::min (Size::maxHeight, juce::roundToInt ((float) designHeight * largest)));
}

// In a window at last, the editor knows what that window adds to it; the window finishes
// taking its size after this call.
void TavroEditor::parentHierarchyChanged()
{
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<TavroEditor> (this)]
                                     {
                                         if (editor != nullptr)
                                             editor->offerFittingSizes();
                                     });
}

void TavroEditor::fitScreen (bool neverGrow)
{
    const auto* display = displayShowingEditor();
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    auto fitting = std::min ((float) (area.getWidth() - 60) / (float) designWidth,
                             (float) (area.getHeight() - 100) / (float) designHeight);
    if (neverGrow)
        fitting = std::min (fitting, scale);

    setViewScale (fitting);
}

// Every panel shows the working phrase; the roll repaints what of it changed.
void TavroEditor::sync()
{
    const juce::ScopedValueSetter<bool> showing (syncing, true);
    for (auto* panel : panels)
        panel->show();
    pianoRoll.showChanges();
}

// Each control repaints itself when its text, caption or enablement really changes, so an idle
// tick repaints nothing; a playing one only moves the play head over the editor's kept image.
void TavroEditor::timerCallback()
{
    adoptOutsideChange();
    const auto status = audioProcessor.playbackStatus();
    transport.tick (status);
    groove.showTempoSource (status.following);
    patterns.tick (status);
    chain.tick (status);
    // The play head belongs to the pattern that plays; the roll may show another.
    const bool rollPlays = status.playingPattern == workingPhrase.bank().selected;
    pianoRoll.showPlayHead (rollPlays ? status.phrasePosition : -1.0);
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

// Keyboard focus stays with the command button or roll a press used, so that the arrows edit
// the phrase after it (ChoiceBox); a press on a choice list hands it the keys.
void TavroEditor::controlPressed (juce::Component& pressed)
{
    if (&pressed == &pianoRoll)
    {
        usedLast = &editNotes.rollKeys();
        editNotes.rollKeys().grabKeyboardFocus();
    }
    else if (dynamic_cast<juce::Button*> (&pressed) != nullptr)
    {
        usedLast = &pressed;
    }
    else if (dynamic_cast<juce::ComboBox*> (&pressed) != nullptr)
    {
        usedLast = nullptr;
    }
}

void TavroEditor::PointerWatch::mouseDown (const juce::MouseEvent& event)
{
    editor.transport.producerActed();
    editor.controlPressed (*event.eventComponent);
}

void TavroEditor::keepUndoStepOfReplacedPhrase()
{
    if (workingPhrase.melody() == audioProcessor.melody())
        return;

    workingPhrase.takeLoadedPhrase (workingPhrase.melody());
    sync();
}

void TavroEditor::adoptOutsideChange()
{
    if (workingPhrase.adoptOutsideChange())
        sync();
}

void TavroEditor::showStatus (const juce::String& text)
{
    transport.showStatus (text);
}

void TavroEditor::showRefusal (tavro::WorkingPhrase::Refusal refusal)
{
    using Refusal = tavro::WorkingPhrase::Refusal;
    switch (refusal)
    {
        case Refusal::commitRejected:
            showStatus ("Change rejected: unlock out-of-range notes first. Previous phrase preserved.");
            return;
        case Refusal::lockedAboveSpan:
            showStatus ("Unlock out-of-range steps before reducing range or changing scale.");
            return;
        case Refusal::lockedStep:
            showStatus ("This note is locked. Disable LOCK to edit its pitch.");
            return;
    }
}

void TavroEditor::settingsChanged()
{
    if (syncing)
        return;

    auto candidate = workingPhrase.melody();
    for (auto* panel : panels)
        panel->readSettings (candidate);

    // A refused change shows the phrase as it stays.
    if (workingPhrase.changeSettings (candidate, seedAndTransforms.typedSeed().toStdString())
        != tavro::WorkingPhrase::SettingsChange::unchanged)
        sync();
}

// A click elsewhere hands a seed being typed on before the click arrives, but a press that does
// not come from the pointer (a screen reader's, say) finds it still in the field. Take it first,
// as Return would, so that GENERATE or VARIATION generates from the seed the producer typed.
void TavroEditor::takeTypedSeed()
{
    if (seedAndTransforms.typedSeed() != juce::String (workingPhrase.melody().seed))
        settingsChanged();
}

// R, A, S and L turn over the selected step's rest, accent, slide and lock, as its toggles do.
bool TavroEditor::stepFlagKey (const juce::KeyPress& key)
{
    for (const auto& [letter, flag] : stepFlagKeys)
    {
        if (isLetter (key, letter))
        {
            workingPhrase.toggleStepFlag (flag);
            sync();
            return true;
        }
    }
    return false;
}

bool TavroEditor::keyPressed (const juce::KeyPress& key)
{
    transport.producerActed();
    const auto mods = key.getModifiers();
    if (mods.isAnyModifierKeyDown())
    {
        if (! mods.isCtrlDown() || ! isUndoLetter (key))
            return false;
        if (workingPhrase.history (mods.isShiftDown()))
            sync();
        return true;
    }

    if (stepFlagKey (key))
        return true;

    if (key == juce::KeyPress::spaceKey)
    {
        transport.togglePlayback();
    }
    else if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
    {
        workingPhrase.moveSelection (key == juce::KeyPress::leftKey ? -1 : 1);
        sync();
    }
    else if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        if (workingPhrase.nudgeDegree (key == juce::KeyPress::upKey ? 1 : -1))
            sync();
    }
    else
    {
        return false;
    }

    return true;
}

/*
 * Lays out and wires the compose controls, and copies the phrase's choice settings between the
 * melody and the boxes. The constructor fills each box from the editorSettings tables; show()
 * writes melody fields into the boxes silently, and readSettings writes the selected ids back into
 * a candidate melody through the same boxFields member pointers. A change to any box goes to
 * host.settingsChanged, while the starting point and the two buttons change the phrase through
 * WorkingPhrase and then call host.committed.
 */
#include "ComposePanel.h"
#include "EditorDrawing.h"
#include "Palette.h"

namespace tavro
{

ComposePanel::ComposePanel (WorkingPhrase& workingPhrase, PanelHost& window, juce::LookAndFeel& look)
    : EditorPanel ("Compose", look), phrase (workingPhrase), host (window)
{
    // In the panel before they are styled: some controls take colours from the look then.
    constexpr int rowCount = editorSettings::boxCount / 2;
    place ("startBox", { &startBox });
    place ("generateButton", { &generateButton });
    place ("variationButton", { &variationButton });
    place ("choiceLabelsTop", { &labels[0], &labels[1], &labels[2], &labels[3] });
    place ("choiceBoxesTop", { &boxes[0], &boxes[1], &boxes[2], &boxes[3] });
    // The top row always takes boxes 0 to 3 and the bottom row starts at rowCount; with a boxCount
    // of 8, rowCount is 4 and the bottom row takes boxes 4 to 7.
    place ("choiceLabelsBottom", { &labels[rowCount], &labels[rowCount + 1], &labels[rowCount + 2], &labels[rowCount + 3] });
    place ("choiceBoxesBottom", { &boxes[rowCount], &boxes[rowCount + 1], &boxes[rowCount + 2], &boxes[rowCount + 3] });

    using namespace editorSettings;

    const auto items = choiceItems();
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        labels[i].setText (texts[i].caption, juce::dontSendNotification);
        editorDrawing::setTextStyle (labels[i], palette::secondaryText, 13.0f);

        auto& box = boxes[i];
        box.setName (texts[i].caption);
        box.setTooltip (texts[i].tooltip);
        box.onChange = [this] { host.settingsChanged(); };
        // Item ids start at 1, so id 0 stays free for no selection; idForValue and valueForId
        // translate between these ids and melody values for each box index.
        box.addItemList (items[i], 1);
    }

    // Opening the editor must not replace the producer's phrase: the first starting point is only
    // shown as selected, and a preset applies when the user picks one.
    startBox.setName ("Starting point");
    startBox.setTooltip ("Set the scale, contour and groove of a style and create a melody from the current seed. "
                         "Locked notes are preserved. Undo is available.");
    startBox.addItemList (namesOf (vn::startingPointNames), 1);
    startBox.setSelectedId (1, juce::dontSendNotification);
    startBox.onChange = [this] { startingPointChosen(); };

    for (auto* button : { &generateButton, &variationButton })
    {
        button->setName (button->getButtonText());
        // A press leaves the keyboard focus on the button rather than on a choice list.
        button->setWantsKeyboardFocus (true);
    }
    generateButton.setTooltip ("Create a new melody with the settings below. Locked notes are preserved.");
    generateButton.setColour (juce::TextButton::buttonColourId, palette::generateButtonBody);
    generateButton.setColour (juce::TextButton::textColourOffId, palette::bg);
    generateButton.onClick = [this] { generatePhrase (false); };
    variationButton.setTooltip ("Change part of this melody while preserving locked notes. Undo is available.");
    variationButton.onClick = [this] { generatePhrase (true); };
}

void ComposePanel::show()
{
    using namespace editorSettings;
    const auto& m = phrase.melody();
    for (size_t i = 0; i < boxes.size(); ++i)
        boxes[i].setSelectedId (idForValue ((int) i, m.*boxFields[i]), juce::dontSendNotification);
}

void ComposePanel::readSettings (vn::Melody& candidate) const
{
    using namespace editorSettings;
    for (size_t i = 0; i < boxes.size(); ++i)
        candidate.*boxFields[i] = valueForId ((int) i, boxes[i].getSelectedId());
}

void ComposePanel::paint (juce::Graphics& g)
{
    using editorDrawing::drawBoldText, editorDrawing::designArea;
    drawBoldText (g, "01  Compose a melody", palette::ink, 17.0f, designArea (editorLayout::headingOf (editorLayout::panels[1])),
                  juce::Justification::centredLeft);
    drawBoldText (g, "STARTING POINT", palette::secondaryText, 12.0f, designArea (editorLayout::startCaption),
                  juce::Justification::centredRight);
}

void ComposePanel::startingPointChosen()
{
    // The host commits only when applyStartingPoint reports that the phrase took the preset.
    if (phrase.applyStartingPoint (startBox.getSelectedId()))
        host.committed();
}

void ComposePanel::generatePhrase (bool variation)
{
    // A seed still being typed is taken first, so generation starts from the seed in the field
    // rather than the one last applied.
    host.takeTypedSeed();
    phrase.generate (variation);
    host.committed();
}

} // namespace tavro

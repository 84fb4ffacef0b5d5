/*
 * Builds the row that holds the generation seed and the four whole-phrase transforms, all acting
 * on the shared working phrase and reporting to the panel host. An edited seed only tells the host
 * that settings changed, while each transform button changes the phrase first and then tells the
 * host it was committed. show() copies the melody's current seed back into the field, and paint()
 * draws the locked-notes hint.
 */
#include "TransformPanel.h"
#include "EditorDrawing.h"
#include "EditorSettings.h"
#include "Palette.h"

namespace tavro
{

TransformPanel::TransformPanel (WorkingPhrase& workingPhrase, PanelHost& host, juce::LookAndFeel& look)
    : EditorPanel ("Seed and transforms", look), phrase (workingPhrase)
{
    // In the panel before they are styled: some controls take colours from the look then.
    place ("seedLabel", { &seedLabel });
    place ("seedEditor", { &seedField });
    place ("reverseButton", { &reverseButton });
    place ("rotateButton", { &rotateButton });
    place ("degreeUpButton", { &degreeUpButton });
    place ("degreeDownButton", { &degreeDownButton });

    const auto& seedText = editorSettings::texts[editorSettings::seedIndex];
    seedLabel.setText (seedText.caption, juce::dontSendNotification);
    editorDrawing::setTextStyle (seedLabel, palette::secondaryText, 13.0f);

    seedField.setName ("Generation seed");
    seedField.setTooltip (seedText.tooltip);
    seedField.setFont (editorDrawing::plainFont (14.0f));
    // Fires only when the typed text differs from the text shown; the host reads the new seed
    // itself.
    seedField.onTextChange = [&host] { host.settingsChanged(); };

    using Transform = WorkingPhrase::Transform;
    struct TransformButton
    {
        juce::TextButton* button;
        Transform mode;
        const char* tooltip;
    };
    const TransformButton transforms[] {
        { &reverseButton, Transform::reverse, "Play the melody backwards. Locked notes stay in place. Undo is available." },
        { &rotateButton, Transform::rotate,
          "Move every note one step later; the last one wraps to the start. Locked notes stay in place." },
        { &degreeUpButton, Transform::degreeUp, "Raise every unlocked note by one step of the scale." },
        { &degreeDownButton, Transform::degreeDown, "Lower every unlocked note by one step of the scale." },
    };
    for (const auto& [button, mode, tooltip] : transforms)
    {
        // The name comes from the button's caption, so the reverse button is named "REVERSE".
        button->setName (button->getButtonText());
        button->setTooltip (tooltip);
        button->setWantsKeyboardFocus (true);
        // In C++17 a structured binding cannot be captured, so the mode is copied in by an
        // init-capture.
        button->onClick = [this, &host, mode = mode]
        {
            phrase.transform (mode);
            host.committed();
        };
    }
}

void TransformPanel::show()
{
    // With no notification, refreshing the field never calls onTextChange and so never reports a
    // settings change.
    seedField.setText (juce::String (phrase.melody().seed), juce::dontSendNotification);
}

void TransformPanel::paint (juce::Graphics& g)
{
    editorDrawing::drawBoldText (g, "Locked notes stay in place", palette::secondaryText, 13.0f,
                                 editorDrawing::designArea (editorLayout::lockHint), juce::Justification::centredRight);
}

} // namespace tavro

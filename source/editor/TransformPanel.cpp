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
    seedField.onTextChange = [&host] { host.settingsChanged(); };

    using Transform = WorkingPhrase::Transform;
    const std::pair<juce::TextButton*, Transform> transforms[] { { &reverseButton, Transform::reverse },
                                                                 { &rotateButton, Transform::rotate },
                                                                 { &degreeUpButton, Transform::degreeUp },
                                                                 { &degreeDownButton, Transform::degreeDown } };
    for (const auto& [button, mode] : transforms)
    {
        button->setName (button->getButtonText());
        button->setWantsKeyboardFocus (true);
        button->onClick = [this, &host, mode = mode]
        {
            phrase.transform (mode);
            host.committed();
        };
    }
}

void TransformPanel::show()
{
    seedField.setText (juce::String (phrase.melody().seed), juce::dontSendNotification);
}

void TransformPanel::paint (juce::Graphics& g)
{
    editorDrawing::drawBoldText (g, "Locked notes stay in place", palette::secondaryText, 13.0f,
                                 editorDrawing::designArea (editorLayout::lockHint), juce::Justification::centredRight);
}

} // namespace tavro

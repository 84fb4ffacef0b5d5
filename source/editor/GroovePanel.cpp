/*
 * Builds the groove panel's six sliders and their captions from editorSettings in the order of its
 * sliders table, so slider i edits that table's field i. show copies the phrase's fields into the
 * sliders silently, and readSettings copies the slider values back into a candidate. Any change by
 * the user tells the host, which gathers every panel's settings into one change.
 */
#include "GroovePanel.h"
#include "EditorDrawing.h"
#include "Palette.h"

namespace tavro
{

GroovePanel::GroovePanel (WorkingPhrase& workingPhrase, PanelHost& host, juce::LookAndFeel& look)
    : EditorPanel ("Groove", look), phrase (workingPhrase)
{
    using namespace editorSettings;
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        // texts lists the eight choice boxes first, so slider i's caption sits at boxCount plus i;
        // the swing slider, index 4, reads texts[12].
        const auto& text = texts[(size_t) boxCount + i];
        labels[i].setText (text.caption, juce::dontSendNotification);
        editorDrawing::setTextStyle (labels[i], palette::secondaryText, 13.0f);

        auto& slider = sliders[i];
        slider.setName (text.caption);
        slider.setTooltip (text.tooltip);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 26);
        // A step of one keeps every value whole, so the cast in readSettings loses nothing.
        slider.setRange (editorSettings::sliders[i].minimum, editorSettings::sliders[i].maximum, 1.0);
        slider.setColour (juce::Slider::thumbColourId, palette::accent);
        // show sets values without notification, so refreshing the panel does not fire this
        // handler back into the host.
        slider.onValueChange = [&host] { host.settingsChanged(); };
        // A drag is one undo step, however many values it passes.
        slider.onDragStart = [this]
        {
            // The checkpoint comes before the gesture flag is raised, marking the state from
            // before the drag as the undo point.
            phrase.checkpoint();
            phrase.setGestureActive (true);
        };
        slider.onDragEnd = [this] { phrase.setGestureActive (false); };
    }

    // Styled before they are in the panel, so that their value boxes keep the framework's own
    // colours, as they always had; the volume's value box takes the look's.
    place ("sliderLabels", { &labels[0], &labels[1], &labels[2], &labels[3], &labels[4], &labels[5] });
    place ("sliders", { &sliders[0], &sliders[1], &sliders[2], &sliders[3], &sliders[4], &sliders[5] });
}

void GroovePanel::show()
{
    const auto& m = phrase.melody();
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i].setValue (m.*editorSettings::sliders[i].field, juce::dontSendNotification);
}

void GroovePanel::readSettings (vn::Melody& candidate) const
{
    for (size_t i = 0; i < sliders.size(); ++i)
        candidate.*editorSettings::sliders[i].field = (int32_t) sliders[i].getValue();
}

void GroovePanel::paint (juce::Graphics& g)
{
    editorDrawing::drawBoldText (g, "02  Shape the groove", palette::ink, 17.0f,
                                 editorDrawing::designArea (editorLayout::headingOf (editorLayout::panels[2])),
                                 juce::Justification::centredLeft);
}

void GroovePanel::showTempoSource (bool followingHost)
{
    // The slider and its caption grey out together; tempoSlider is the manual tempo's index.
    sliders[editorSettings::tempoSlider].setEnabled (! followingHost);
    labels[editorSettings::tempoSlider].setEnabled (! followingHost);
}

} // namespace tavro

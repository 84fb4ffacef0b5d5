// The editor's look and feel and its palette. Message thread only.
//
// Every font it gives draws the default sans-serif through EditorTypeface, among them the labels
// the framework makes (slider text boxes, combo box captions) and the toggles' captions.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace palette
{
inline const juce::Colour bg { 0xff0d141e };
inline const juce::Colour panel { 0xff162333 };
inline const juce::Colour ink { 0xffd9e7ef };
inline const juce::Colour accent { 0xff66e5c0 };
} // namespace palette

class TavroLook : public juce::LookAndFeel_V4
{
public:
    TavroLook();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

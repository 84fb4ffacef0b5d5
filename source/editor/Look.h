// The editor's look and feel, in the colours of its palette. Message thread only.
//
// Every font it gives draws the default sans-serif through EditorTypeface, among them the labels
// the framework makes (slider text boxes, combo box captions) and the toggles' captions.
#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TavroLook : public juce::LookAndFeel_V4
{
public:
    TavroLook();

    // A framework button outside the editor (the stand-alone window's Options button), drawn by
    // the framework's look but in the palette's colours.
    static void givePaletteColours (juce::TextButton&);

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

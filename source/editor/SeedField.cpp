#include "SeedField.h"
#include "Melody.h"

namespace tavro
{

namespace
{
// Where a framework text editor places its text: inside its border (1 all round) and its indents
// (4 at the top and left), centred between them vertically.
const juce::BorderSize<int> textEditorTextInset { 5, 5, 1, 3 };
const auto textJustification = juce::Justification::centredLeft;
} // namespace

SeedField::SeedField()
{
    setEditable (true, false, false);
    setJustificationType (textJustification);
    setBorderSize (textEditorTextInset);

    // A label gives its text editor colours of its own; the field and its editor take the look's.
    for (const auto id : { juce::TextEditor::textColourId, juce::TextEditor::backgroundColourId,
                           juce::TextEditor::outlineColourId })
        removeColour (id);
}

// The text editor's own colours, so that starting to edit changes nothing but the outline.
void SeedField::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::TextEditor::backgroundColourId));

    if (! isBeingEdited())
    {
        g.setColour (findColour (juce::TextEditor::textColourId));
        g.setFont (getLookAndFeel().getLabelFont (*this));
        g.drawText (getText(), getBorderSize().subtractedFrom (getLocalBounds()), getJustificationType(), false);
    }

    g.setColour (findColour (juce::TextEditor::outlineColourId));
    g.drawRect (getLocalBounds());
}

juce::TextEditor* SeedField::createEditorComponent()
{
    auto* typing = juce::Label::createEditorComponent();
    typing->setJustification (textJustification);
    // As many digits as the largest seed has; the settings handler refuses what lies above it.
    typing->setInputRestrictions (juce::String (vn::largestSeed).length(), "0123456789");
    return typing;
}

} // namespace tavro

// The row below the edit panel: the generation seed and the four transforms of the whole phrase
// (REVERSE, ROTATE, + DEGREE, - DEGREE). Message thread only.
#pragma once

#include "EditorPanel.h"
#include "SeedField.h"
#include "WorkingPhrase.h"

namespace tavro
{

class TransformPanel final : public EditorPanel
{
public:
    TransformPanel (WorkingPhrase&, PanelHost&, juce::LookAndFeel&);

    void show() override;
    void paint (juce::Graphics&) override;
    // The seed as typed, while it is being edited too.
    juce::String typedSeed() const { return seedField.typedText(); }

private:
    WorkingPhrase& phrase;
    juce::Label seedLabel;
    SeedField seedField;
    juce::TextButton reverseButton { "REVERSE" }, rotateButton { "ROTATE" }, degreeUpButton { "+ DEGREE" },
        degreeDownButton { "- DEGREE" };
};

} // namespace tavro

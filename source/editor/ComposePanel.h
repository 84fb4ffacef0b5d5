// "01  Compose a melody": the starting point, GENERATE and VARIATION, and the eight choice
// settings of the phrase. Message thread only.
#pragma once

#include "ChoiceBox.h"
#include "EditorPanel.h"
#include "EditorSettings.h"
#include "WorkingPhrase.h"

#include <array>

namespace tavro
{

class ComposePanel final : public EditorPanel
{
public:
    ComposePanel (WorkingPhrase&, PanelHost&, juce::LookAndFeel&);

    void show() override;
    void readSettings (vn::Melody&) const override;
    void paint (juce::Graphics&) override;

private:
    void startingPointChosen();
    void generatePhrase (bool variation);

    WorkingPhrase& phrase;
    PanelHost& host;
    ChoiceBox startBox;
    juce::TextButton generateButton { "GENERATE" }, variationButton { "VARIATION" };
    std::array<juce::Label, editorSettings::boxCount> labels;
    std::array<ChoiceBox, editorSettings::boxCount> boxes;
};

} // namespace tavro

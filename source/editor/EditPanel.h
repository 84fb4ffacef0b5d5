// "03  Edit notes", around the piano roll: the hint, UNDO and REDO, the selected step and its
// four flags. Message thread only.
#pragma once

#include "EditorPanel.h"
#include "WorkingPhrase.h"

#include <array>

namespace tavro
{

class EditPanel final : public EditorPanel
{
public:
    EditPanel (WorkingPhrase&, PanelHost&, juce::LookAndFeel&);

    void show() override;
    void paint (juce::Graphics&) override;

private:
    WorkingPhrase& phrase;
    PanelHost& host;
    juce::Label hintLine, stepInfo;
    juce::TextButton undoButton { "UNDO" }, redoButton { "REDO" };
    std::array<juce::ToggleButton, 4> stepToggles; // in the order of WorkingPhrase::StepFlag
};

} // namespace tavro

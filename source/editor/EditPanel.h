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

    // The roll's keyboard stop: the window focuses it when the roll is pressed.
    juce::Component& rollKeys() noexcept { return rollFocus; }

private:
    // The roll's place in the Tab order and its focus ring. The roll itself spans the canvas
    // behind the panels, so its stop sits here over it, between the history buttons and the
    // step toggles as they read. It takes no clicks; the keys it gets go on to the window's.
    struct RollFocus final : juce::Component
    {
        RollFocus();
        void paint (juce::Graphics&) override;
        void focusGained (FocusChangeType) override { repaint(); }
        void focusLost (FocusChangeType) override { repaint(); }
    };

    WorkingPhrase& phrase;
    PanelHost& host;
    juce::Label hintLine, stepInfo;
    juce::TextButton undoButton { "UNDO" }, redoButton { "REDO" };
    RollFocus rollFocus;
    std::array<juce::ToggleButton, 4> stepToggles; // in the order of WorkingPhrase::StepFlag
};

} // namespace tavro

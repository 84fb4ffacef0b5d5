/*
 * Lays out and wires the edit panel around the roll. UNDO, REDO and the four step toggles change
 * the phrase through WorkingPhrase and then call host.committed; show() reads the selected step
 * back into the toggles, the step line and the enablement of the history buttons, without sending
 * notifications. RollFocus gives the roll behind the panels a keyboard stop and draws its focus
 * outline.
 */
#include "EditPanel.h"
#include "EditorDrawing.h"
#include "Palette.h"

namespace tavro
{

EditPanel::EditPanel (WorkingPhrase& workingPhrase, PanelHost& window, juce::LookAndFeel& look)
    : EditorPanel ("Edit notes", look), phrase (workingPhrase), host (window)
{
    // In the panel before they are styled: some controls take colours from the look then.
    place ("hintLine", { &hintLine });
    place ("undoButton", { &undoButton });
    place ("redoButton", { &redoButton });
    place ("roll", { &rollFocus });
    place ("stepInfo", { &stepInfo });
    place ("stepToggles", { &stepToggles[0], &stepToggles[1], &stepToggles[2], &stepToggles[3] });

    hintLine.setName ("Hint line");
    editorDrawing::setTextStyle (hintLine, palette::lineText, 13.0f);
    hintLine.setText ("Draw pitch   Shift: rest   Right-click: accent   Alt: lock   Ctrl: slide   Arrows: edit",
                      juce::dontSendNotification);
    stepInfo.setName ("Step info");
    editorDrawing::setTextStyle (stepInfo, palette::ink, 14.0f);

    for (auto* button : { &undoButton, &redoButton })
    {
        button->setName (button->getButtonText());
        button->setWantsKeyboardFocus (true);
    }
    undoButton.setTooltip ("Take back the last change to the melody. Ctrl+Z also undoes.");
    redoButton.setTooltip ("Bring back the change you took back. Ctrl+Shift+Z also redoes.");
    // history(false) undoes and history(true) redoes; the host commits only when the call reports
    // that the phrase moved.
    undoButton.onClick = [this] { if (phrase.history (false)) host.committed(); };
    redoButton.onClick = [this] { if (phrase.history (true)) host.committed(); };

    using Flag = WorkingPhrase::StepFlag;
    struct StepToggle
    {
        Flag flag;
        const char* caption;
        const char* tooltip;
    };
    constexpr std::array<StepToggle, 4> toggles { {
        { Flag::rest, "REST", "Silence the selected step but keep its pitch. Shift-click a step or press R." },
        { Flag::accent, "ACCENT", "Play the selected step louder. Right-click a step or press A." },
        { Flag::slide, "SLIDE",
          "Let the selected step overlap the next note. Your synth must support legato for glide. Ctrl-click a "
          "step or press S." },
        { Flag::lock, "LOCK",
          "Keep the selected step as it is through Generate, Variation and the transforms. Alt-click a step or "
          "press L." },
    } };
    for (const auto& [flag, caption, tooltip] : toggles)
    {
        // The toggle is picked by the flag's value, so StepFlag's values must run 0 to 3 in the
        // order show() reads them: rest, accent, slide, lock.
        auto& toggle = stepToggles[(size_t) flag];
        toggle.setButtonText (caption);
        toggle.setTooltip (tooltip);
        // The flag is copied into the lambda because a structured binding is not capturable by
        // name before C++20; the toggle reference stays valid as long as the panel owns the array.
        toggle.onClick = [this, flag = flag, &toggle]
        {
            // By the time onClick runs the button has already flipped its state, so the new state
            // is the one to set.
            phrase.setStepFlag (flag, toggle.getToggleState());
            host.committed();
        };
    }
}

void EditPanel::show()
{
    const auto& m = phrase.melody();
    const int selectedStep = phrase.selectedStep();
    const auto& step = m.steps[(size_t) selectedStep];
    const std::array<bool, 4> stepFlags { step.rest, step.accent, step.slide, step.locked };
    for (size_t i = 0; i < stepToggles.size(); ++i)
        stepToggles[i].setToggleState (stepFlags[i], juce::dontSendNotification);

    // Steps are numbered from 1 for the eye: selected step 0 reads STEP 1. The bar count divides
    // the length by 16 in integers, so a length of 32 gives barCount (2) and 40 would too.
    stepInfo.setText ("STEP " + juce::String (selectedStep + 1) + "   /   " + editorDrawing::noteName (m.note (step.degree), m)
                          + "   /   " + editorDrawing::barCount (m.length / 16),
                      juce::dontSendNotification);

    undoButton.setEnabled (phrase.canUndo());
    redoButton.setEnabled (phrase.canRedo());
}

EditPanel::RollFocus::RollFocus()
{
    setName ("Piano roll keys");
    setWantsKeyboardFocus (true);
    // Neither it nor its children take clicks, so presses fall through to the roll beneath.
    setInterceptsMouseClicks (false, false);
}

// Drawn over the roll's outer edge, in the colour that marks a focused button.
void EditPanel::RollFocus::paint (juce::Graphics& g)
{
    // False leaves children out: the outline shows only while this component itself has the keys.
    if (! hasKeyboardFocus (false))
        return;

    g.setColour (palette::buttonFocusOutline);
    g.drawRect (getLocalBounds().toFloat(), 2.0f);
}

void EditPanel::paint (juce::Graphics& g)
{
    editorDrawing::drawBoldText (g, "03  Edit notes", palette::ink, 17.0f,
                                 editorDrawing::designArea (editorLayout::headingOf (editorLayout::panels[3])),
                                 juce::Justification::centredLeft);
}

} // namespace tavro

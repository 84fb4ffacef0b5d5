// The editor's side of the editing commands: reading the setting controls and the keys. The commands themselves are workingPhrase's; the editor shows their result.
// Message thread only.
#include "Editor.h"
#include "EditorSettings.h"

namespace
{
bool isUndoLetter (const juce::KeyPress& key)
{
    // With Ctrl held the window system may deliver a control character as the text, so the key
    // code decides as well.
    const auto isZ = [] (juce::juce_wchar c) { return c == 'z' || c == 'Z'; };
    return isZ (key.getTextCharacter()) || isZ ((juce::juce_wchar) key.getKeyCode());
}
} // namespace

void TavroEditor::checkpoint()
{
    workingPhrase.checkpoint();
}

// A committed command changed the phrase on screen; sync repaints what of it changed.
void TavroEditor::showCommitted()
{
    sync();
}

void TavroEditor::showRefusal (WorkingPhrase::Refusal refusal)
{
    using Refusal = WorkingPhrase::Refusal;
    switch (refusal)
    {
        case Refusal::commitRejected:
            showStatus ("Change rejected: unlock out-of-range notes first. Previous phrase preserved.");
            return;
        case Refusal::lockedAboveSpan:
            showStatus ("Unlock out-of-range steps before reducing range or changing scale.");
            return;
        case Refusal::lockedStep:
            showStatus ("This note is locked. Disable LOCK to edit its pitch.");
            return;
    }
}

void TavroEditor::settingsChanged()
{
    using namespace editorSettings;
    if (syncing)
        return;

    auto candidate = workingPhrase.melody();
    for (size_t i = 0; i < settingBoxes.size(); ++i)
        candidate.*boxFields[i] = valueForId ((int) i, settingBoxes[i].getSelectedId());
    for (size_t i = 0; i < settingSliders.size(); ++i)
        candidate.*sliders[i].field = (int32_t) settingSliders[i].getValue();

    switch (workingPhrase.changeSettings (candidate, seedEditor.typedText().toStdString()))
    {
        case WorkingPhrase::SettingsChange::unchanged: break;
        case WorkingPhrase::SettingsChange::refused: sync(); break;
        case WorkingPhrase::SettingsChange::committed: showCommitted(); break;
    }
}

void TavroEditor::startingPointChosen()
{
    if (! syncing && workingPhrase.applyStartingPoint (startBox.getSelectedId()))
        showCommitted();
}

void TavroEditor::generatePhrase (bool variation)
{
    takeTypedSeed();
    workingPhrase.generate (variation);
    showCommitted();
}

// A click elsewhere hands a seed being typed on before the click arrives, but a press that does
// not come from the pointer (a screen reader's, say) finds it still in the field. Take it first,
// as Return would, so that GENERATE or VARIATION generates from the seed the producer typed.
void TavroEditor::takeTypedSeed()
{
    if (seedEditor.typedText() != juce::String (workingPhrase.melody().seed))
        settingsChanged();
}

void TavroEditor::stepFlagClicked (WorkingPhrase::StepFlag flag)
{
    if (syncing)
        return;

    workingPhrase.setStepFlag (flag, stepToggles[(size_t) flag].getToggleState());
    showCommitted();
}

void TavroEditor::transform (Transform mode)
{
    workingPhrase.transform (mode);
    showCommitted();
}

void TavroEditor::history (bool redo)
{
    if (workingPhrase.history (redo))
        showCommitted();
}

bool TavroEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isAnyModifierKeyDown())
    {
        if (! mods.isCtrlDown() || ! isUndoLetter (key))
            return false;
        history (mods.isShiftDown());
        return true;
    }

    if (key == juce::KeyPress::spaceKey)
    {
        playClicked();
    }
    else if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
    {
        workingPhrase.moveSelection (key == juce::KeyPress::leftKey ? -1 : 1);
        sync();
    }
    else if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        if (workingPhrase.nudgeDegree (key == juce::KeyPress::upKey ? 1 : -1))
            showCommitted();
    }
    else
    {
        return false;
    }

    return true;
}

// The editor's editing commands: the checkpoint/commit transaction with its undo history, the
// reading of the setting controls with the range check, the commands, the transforms, the
// piano-roll mouse editing and the keys. Message thread only.
#include "Editor.h"
#include "EditorSettings.h"

namespace
{
constexpr size_t historyLimit = 100;
constexpr juce::int64 largestSeed = 4294967295;

enum StepFlag
{
    restFlag,
    accentFlag,
    slideFlag,
    lockFlag
};

bool& flagOf (vn::Step& step, int flag)
{
    switch (flag)
    {
        case restFlag: return step.rest;
        case accentFlag: return step.accent;
        case slideFlag: return step.slide;
        default: return step.locked;
    }
}

void drawStep (vn::Step& step, int degree)
{
    step.degree = degree;
    step.rest = false;
}

// The first modifier rule that applies decides what a press does to the step under the pointer.
void pressStep (vn::Step& step, int degree, const juce::ModifierKeys& mods)
{
    if (mods.isAltDown())
    {
        step.locked = ! step.locked;
        return;
    }
    if (step.locked)
        return;

    if (mods.isShiftDown())
        step.rest = ! step.rest;
    else if (mods.isRightButtonDown())
        step.accent = ! step.accent;
    else if (mods.isCtrlDown())
        step.slide = ! step.slide;
    else if (! mods.isCommandDown())
        drawStep (step, degree);
}

// Toggles happen only on the press; a plain drag paints pitches across the steps it passes.
void dragOverStep (vn::Step& step, int degree, const juce::ModifierKeys& mods)
{
    if (! step.locked && ! mods.isAnyModifierKeyDown() && ! mods.isRightButtonDown())
        drawStep (step, degree);
}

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
    undoHistory.push_back (workingMelody);
    if (undoHistory.size() > historyLimit)
        undoHistory.erase (undoHistory.begin());
    redoHistory.clear();
}

void TavroEditor::commit()
{
    if (! audioProcessor.setMelody (workingMelody))
    {
        workingMelody = audioProcessor.melody();
        showStatus ("Change rejected: unlock out-of-range notes first. Previous phrase preserved.");
    }
    repaint();
}

void TavroEditor::settingsChanged()
{
    using namespace editorSettings;
    if (syncing)
        return;

    auto candidate = workingMelody;
    for (size_t i = 0; i < settingBoxes.size(); ++i)
        candidate.*boxFields[i] = valueForId ((int) i, settingBoxes[i].getSelectedId());
    for (size_t i = 0; i < settingSliders.size(); ++i)
        candidate.*sliders[i].field = (int32_t) settingSliders[i].getValue();

    // A list without a selection cannot come from the user; it must not reach the span arithmetic.
    const bool spanKnown = candidate.scale >= 0 && candidate.scale < (int) vn::melodyScales.size()
                        && candidate.range >= 1 && candidate.range <= (int) vn::rangeNames.size();
    const auto seed = seedEditor.getText().getLargeIntValue();
    if (seed < 1 || seed > largestSeed || ! spanKnown)
    {
        sync();
        return;
    }
    candidate.seed = (uint32_t) seed;

    const int span = candidate.span();
    for (auto& step : candidate.steps)
    {
        if (step.degree < span)
            continue;

        if (step.locked)
        {
            showStatus ("Unlock out-of-range steps before reducing range or changing scale.");
            sync();
            return;
        }
        step.degree = span - 1;
    }

    if (candidate == workingMelody)
        return;

    if (! gestureActive)
        checkpoint();
    workingMelody = candidate;
    commit();
    sync();
}

void TavroEditor::startingPointChosen()
{
    if (syncing)
        return;

    const int id = startBox.getSelectedId();
    if (id < 1 || id > (int) vn::startingPointNames.size())
        return;

    checkpoint();
    vn::applyStartingPoint (workingMelody, id);
    commit();
    sync();
}

void TavroEditor::generatePhrase (bool variation)
{
    takeTypedSeed();
    checkpoint();
    vn::advanceSeed (workingMelody);
    workingMelody.generate (variation);
    commit();
    sync();
}

// A seed typed without Return is still only in the field when GENERATE or VARIATION is
// clicked: the field's focus-loss notice arrives after the click. Take it first, as Return
// would, so that the click generates from the seed the producer typed.
void TavroEditor::takeTypedSeed()
{
    if (seedEditor.getText() != juce::String (workingMelody.seed))
        settingsChanged();
}

void TavroEditor::stepFlagClicked (int flag)
{
    if (syncing)
        return;

    checkpoint();
    flagOf (workingMelody.steps[(size_t) selectedStep], flag) = stepToggles[(size_t) flag].getToggleState();
    commit();
    sync();
}

void TavroEditor::transform (int mode)
{
    checkpoint();
    const auto snapshot = workingMelody.steps;
    const int length = workingMelody.length;
    const int top = workingMelody.span() - 1;

    for (int j = 0; j < length; ++j)
    {
        auto& step = workingMelody.steps[(size_t) j];
        if (step.locked)
            continue;

        if (mode == 0 || mode == 1)
        {
            const int from = mode == 0 ? length - 1 - j : (j - 1 + length) % length;
            const auto& source = snapshot[(size_t) from];
            step.degree = source.degree;
            step.rest = source.rest;
            step.accent = source.accent;
            step.slide = source.slide;
        }
        else
        {
            step.degree = juce::jlimit (0, top, step.degree + (mode == 2 ? 1 : -1));
        }
    }

    commit();
    sync();
}

void TavroEditor::history (bool redo)
{
    auto& source = redo ? redoHistory : undoHistory;
    auto& target = redo ? undoHistory : redoHistory;
    if (source.empty())
        return;

    target.push_back (workingMelody);
    workingMelody = source.back();
    source.pop_back();
    commit();
    sync();
}

std::optional<TavroEditor::RollCell> TavroEditor::rollCellAt (juce::Point<float> position) const
{
    auto design = position;
    viewTransform.inverted().transformPoint (design.x, design.y);
    const int x = juce::roundToInt (design.x);
    const int y = juce::roundToInt (design.y);

    const auto area = roll();
    const int right = area.getRight() - 1;
    const int bottom = area.getBottom() - 1;
    if (x < area.getX() || x > right || y < area.getY() || y > bottom)
        return std::nullopt;

    const int length = workingMelody.length;
    const int span = workingMelody.span();
    return RollCell { std::min ((x - area.getX()) * length / area.getWidth(), length - 1),
                      std::min ((bottom - y) * span / area.getHeight(), span - 1) };
}

void TavroEditor::mouseDown (const juce::MouseEvent& event)
{
    gestureActive = rollCellAt (event.position).has_value();
    if (gestureActive)
        edit (event, true);
}

void TavroEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (gestureActive)
        edit (event, false);
}

void TavroEditor::mouseUp (const juce::MouseEvent&)
{
    gestureActive = false;
}

void TavroEditor::edit (const juce::MouseEvent& event, bool isDown)
{
    const auto cell = rollCellAt (event.position);
    if (! cell)
        return;

    if (isDown)
        checkpoint();

    selectedStep = cell->step;
    auto& step = workingMelody.steps[(size_t) cell->step];
    if (isDown)
        pressStep (step, cell->degree, event.mods);
    else
        dragOverStep (step, cell->degree, event.mods);

    commit();
    sync();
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
        playClicked();
    else if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
        moveSelection (key == juce::KeyPress::leftKey ? -1 : 1);
    else if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
        nudgeDegree (key == juce::KeyPress::upKey ? 1 : -1);
    else
        return false;

    return true;
}

void TavroEditor::moveSelection (int delta)
{
    selectedStep = juce::jlimit (0, workingMelody.length - 1, selectedStep + delta);
    sync();
}

void TavroEditor::nudgeDegree (int delta)
{
    if (workingMelody.steps[(size_t) selectedStep].locked)
    {
        showStatus ("This note is locked. Disable LOCK to edit its pitch.");
        return;
    }

    checkpoint();
    auto& step = workingMelody.steps[(size_t) selectedStep];
    step.degree = juce::jlimit (0, workingMelody.span() - 1, step.degree + delta);
    commit();
    sync();
}

#include "WorkingPhrase.h"

namespace
{
bool& flagOf (vn::Step& step, WorkingPhrase::StepFlag flag)
{
    using Flag = WorkingPhrase::StepFlag;
    switch (flag)
    {
        case Flag::rest: return step.rest;
        case Flag::accent: return step.accent;
        case Flag::slide: return step.slide;
        case Flag::lock: break;
    }
    return step.locked;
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

// The record's span arithmetic needs a scale and a range from its lists; a list without a
// selection cannot come from the user.
bool spanKnown (const vn::Melody& m)
{
    return m.scale >= 0 && m.scale < (int) vn::melodyScales.size() && m.range >= 1 && m.range <= (int) vn::rangeNames.size();
}
} // namespace

WorkingPhrase::WorkingPhrase (TavroProcessor& owner, StatusReport report)
    : workingMelody (owner.melody()),
      processor (owner),
      showStatus (std::move (report))
{
}

void WorkingPhrase::checkpoint()
{
    undoHistory.push_back (workingMelody);
    if (undoHistory.size() > historyLimit)
        undoHistory.erase (undoHistory.begin());
    redoHistory.clear();
}

bool WorkingPhrase::commit()
{
    if (processor.setMelody (workingMelody))
        return true;

    workingMelody = processor.melody();
    showStatus ("Change rejected: unlock out-of-range notes first. Previous phrase preserved.");
    return false;
}

WorkingPhrase::SettingsChange WorkingPhrase::changeSettings (vn::Melody candidate, const juce::String& seedText)
{
    const auto seed = seedText.getLargeIntValue();
    if (seed < 1 || seed > (juce::int64) vn::largestSeed || ! spanKnown (candidate))
        return SettingsChange::refused;
    candidate.seed = (uint32_t) seed;

    const int span = candidate.span();
    for (auto& step : candidate.steps)
    {
        if (step.degree < span)
            continue;

        if (step.locked)
        {
            showStatus ("Unlock out-of-range steps before reducing range or changing scale.");
            return SettingsChange::refused;
        }
        step.degree = span - 1;
    }

    if (candidate == workingMelody)
        return SettingsChange::unchanged;

    if (! gestureActive)
        checkpoint();
    workingMelody = candidate;
    commit();
    return SettingsChange::committed;
}

bool WorkingPhrase::applyStartingPoint (int id)
{
    if (id < vn::goaSpiral || id > vn::progressivePulse)
        return false;

    checkpoint();
    vn::applyStartingPoint (workingMelody, id);
    commit();
    return true;
}

void WorkingPhrase::generate (bool variation)
{
    checkpoint();
    vn::advanceSeed (workingMelody);
    workingMelody.generate (variation);
    commit();
}

void WorkingPhrase::setStepFlag (StepFlag flag, bool on)
{
    checkpoint();
    flagOf (workingMelody.steps[(size_t) selectedStep], flag) = on;
    commit();
}

void WorkingPhrase::transform (Transform mode)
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

        if (mode == Transform::reverse || mode == Transform::rotate)
        {
            const int from = mode == Transform::reverse ? length - 1 - j : (j - 1 + length) % length;
            const auto& source = snapshot[(size_t) from];
            step.degree = source.degree;
            step.rest = source.rest;
            step.accent = source.accent;
            step.slide = source.slide;
        }
        else
        {
            step.degree = juce::jlimit (0, top, step.degree + (mode == Transform::degreeUp ? 1 : -1));
        }
    }

    commit();
}

bool WorkingPhrase::history (bool redo)
{
    auto& source = redo ? redoHistory : undoHistory;
    auto& target = redo ? undoHistory : redoHistory;
    if (source.empty())
        return false;

    target.push_back (workingMelody);
    workingMelody = source.back();
    source.pop_back();
    commit();
    return true;
}

void WorkingPhrase::press (int step, int degree, const juce::ModifierKeys& mods)
{
    checkpoint();
    selectedStep = step;
    pressStep (workingMelody.steps[(size_t) step], degree, mods);
    commit();
}

void WorkingPhrase::dragOver (int step, int degree, const juce::ModifierKeys& mods)
{
    selectedStep = step;
    dragOverStep (workingMelody.steps[(size_t) step], degree, mods);
    commit();
}

void WorkingPhrase::moveSelection (int delta)
{
    selectedStep = juce::jlimit (0, workingMelody.length - 1, selectedStep + delta);
}

bool WorkingPhrase::nudgeDegree (int delta)
{
    if (workingMelody.steps[(size_t) selectedStep].locked)
    {
        showStatus ("This note is locked. Disable LOCK to edit its pitch.");
        return false;
    }

    checkpoint();
    auto& step = workingMelody.steps[(size_t) selectedStep];
    step.degree = juce::jlimit (0, workingMelody.span() - 1, step.degree + delta);
    commit();
    return true;
}

bool WorkingPhrase::adoptOutsideChange()
{
    // During a stroke or slider drag the editor's own uncommitted intent wins until it ends.
    const auto current = processor.melody();
    if (current == workingMelody || gestureActive)
        return false;

    undoHistory.clear();
    redoHistory.clear();
    workingMelody = current;
    return true;
}

void WorkingPhrase::takeLoadedPhrase (const vn::Melody& before)
{
    // Only checkpoint() trims the history.
    undoHistory.push_back (before);
    redoHistory.clear();
    workingMelody = processor.melody();
}

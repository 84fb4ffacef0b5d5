#include "WorkingPhrase.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tavro
{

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
void pressStep (vn::Step& step, int degree, WorkingPhrase::Modifiers mods)
{
    if (mods.alt)
    {
        step.locked = ! step.locked;
        return;
    }
    if (step.locked)
        return;

    if (mods.shift)
        step.rest = ! step.rest;
    else if (mods.rightButton)
        step.accent = ! step.accent;
    else if (mods.ctrl)
        step.slide = ! step.slide;
    else if (! mods.command)
        drawStep (step, degree);
}

// Toggles happen only on the press; a plain drag paints pitches across the steps it passes.
void dragOverStep (vn::Step& step, int degree, WorkingPhrase::Modifiers mods)
{
    if (! step.locked && ! mods.anyKey() && ! mods.rightButton)
        drawStep (step, degree);
}

// The record's span arithmetic needs a scale and a range from its lists; a list without a
// selection cannot come from the user.
bool spanKnown (const vn::Melody& m)
{
    return m.scale >= 0 && m.scale < (int) vn::melodyScales.size() && m.range >= 1 && m.range <= (int) vn::rangeNames.size();
}

// The seed in a typed text: the digits after any leading white space, up to the first other
// character. Nothing when they read as 0, negative or above the largest seed.
std::optional<uint32_t> typedSeed (std::string_view text)
{
    const auto isSpace = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

    auto next = std::find_if_not (text.begin(), text.end(), isSpace);
    const bool negative = next != text.end() && *next == '-';
    if (negative)
        ++next;

    uint64_t value = 0;
    for (; next != text.end() && isDigit (*next); ++next)
    {
        value = value * 10 + (uint64_t) (*next - '0');
        if (value > vn::largestSeed)
            return std::nullopt;
    }

    if (negative || value == 0)
        return std::nullopt;
    return (uint32_t) value;
}
} // namespace

WorkingPhrase::WorkingPhrase (vn::PhraseStore& phraseStore, RefusalReport report)
    : store (phraseStore),
      reportRefusal (std::move (report)),
      working (phraseStore.melody())
{
}

void WorkingPhrase::replaceWith (const vn::Melody& phrase)
{
    working = phrase;
    selection = std::clamp (selection, 0, working.length - 1);
}

void WorkingPhrase::checkpoint()
{
    undoSteps.push_back (working);
    if (undoSteps.size() > historyLimit)
        undoSteps.erase (undoSteps.begin());
    redoSteps.clear();
}

bool WorkingPhrase::commit()
{
    if (store.setMelody (working))
        return true;

    replaceWith (store.melody());
    reportRefusal (Refusal::commitRejected);
    return false;
}

WorkingPhrase::SettingsChange WorkingPhrase::changeSettings (vn::Melody candidate, std::string_view seedText)
{
    const auto seed = typedSeed (seedText);
    if (! seed || ! spanKnown (candidate))
        return SettingsChange::refused;
    candidate.seed = *seed;

    const int span = candidate.span();
    for (auto& step : candidate.steps)
    {
        if (step.degree < span)
            continue;

        if (step.locked)
        {
            reportRefusal (Refusal::lockedAboveSpan);
            return SettingsChange::refused;
        }
        step.degree = span - 1;
    }

    if (candidate == working)
        return SettingsChange::unchanged;

    if (! gesture)
        checkpoint();
    replaceWith (candidate);
    commit();
    return SettingsChange::committed;
}

bool WorkingPhrase::applyStartingPoint (int id)
{
    if (id < vn::goaSpiral || id > vn::progressivePulse)
        return false;

    checkpoint();
    vn::applyStartingPoint (working, id);
    commit();
    return true;
}

void WorkingPhrase::generate (bool variation)
{
    checkpoint();
    vn::advanceSeed (working);
    working.generate (variation);
    commit();
}

void WorkingPhrase::setStepFlag (StepFlag flag, bool on)
{
    checkpoint();
    flagOf (working.steps[(size_t) selection], flag) = on;
    commit();
}

void WorkingPhrase::toggleStepFlag (StepFlag flag)
{
    setStepFlag (flag, ! flagOf (working.steps[(size_t) selection], flag));
}

void WorkingPhrase::transform (Transform mode)
{
    checkpoint();
    const auto snapshot = working.steps;
    const int length = working.length;
    const int top = working.span() - 1;

    for (int j = 0; j < length; ++j)
    {
        auto& step = working.steps[(size_t) j];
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
            step.degree = std::clamp (step.degree + (mode == Transform::degreeUp ? 1 : -1), 0, top);
        }
    }

    commit();
}

bool WorkingPhrase::history (bool redo)
{
    auto& source = redo ? redoSteps : undoSteps;
    auto& target = redo ? undoSteps : redoSteps;
    if (source.empty())
        return false;

    target.push_back (working);
    replaceWith (source.back());
    source.pop_back();
    commit();
    return true;
}

void WorkingPhrase::press (int step, int degree, Modifiers mods)
{
    checkpoint();
    selection = step;
    pressStep (working.steps[(size_t) step], degree, mods);
    commit();
}

void WorkingPhrase::dragOver (int step, int degree, Modifiers mods)
{
    selection = step;
    dragOverStep (working.steps[(size_t) step], degree, mods);
    commit();
}

void WorkingPhrase::moveSelection (int delta)
{
    selection = std::clamp (selection + delta, 0, working.length - 1);
}

bool WorkingPhrase::nudgeDegree (int delta)
{
    if (working.steps[(size_t) selection].locked)
    {
        reportRefusal (Refusal::lockedStep);
        return false;
    }

    checkpoint();
    auto& step = working.steps[(size_t) selection];
    step.degree = std::clamp (step.degree + delta, 0, working.span() - 1);
    commit();
    return true;
}

bool WorkingPhrase::adoptOutsideChange()
{
    // During a stroke or slider drag the editor's own uncommitted intent wins until it ends.
    const auto current = store.melody();
    if (current == working || gesture)
        return false;

    undoSteps.clear();
    redoSteps.clear();
    replaceWith (current);
    return true;
}

void WorkingPhrase::takeLoadedPhrase (const vn::Melody& before)
{
    // Only checkpoint() trims the history.
    undoSteps.push_back (before);
    redoSteps.clear();
    replaceWith (store.melody());
}

} // namespace tavro

/*
 * Carries out the editor's commands on a private copy of the bank and hands each result to the
 * store. Most commands run as checkpoint, a change to the selected pattern through phrase(), then
 * commit; bankOperation wraps the same sequence for changes to the whole bank. commit passes the
 * working bank to setBank and, on refusal, takes the store's own bank back and reports it. The
 * undo and redo stacks hold whole banks, and replaceWith re-clamps the selected step after every
 * swap. adoptOutsideChange polls the store's change counter, and the take* methods record loads
 * the store has already made.
 */
#include "WorkingPhrase.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tavro
{

namespace
{
// Returns a reference so setStepFlag can write through it; lock, and any value the switch does not
// name, falls through to locked.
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

// Painting a pitch also clears the rest, so the painted step sounds; accent and slide stay as they
// were.
void drawStep (vn::Step& step, int degree)
{
    step.degree = degree;
    step.rest = false;
}

// The first modifier rule that applies decides what a press does to the step under the pointer.
void pressStep (vn::Step& step, int degree, WorkingPhrase::Modifiers mods)
{
    // Alt toggles the lock even on a locked step, the only way a press unlocks one; every rule
    // below stops at a locked step.
    if (mods.alt)
    {
        step.locked = ! step.locked;
        return;
    }
    if (step.locked)
        return;

    // Shift wins over the right button, which wins over ctrl; a plain press paints the degree, and
    // a command press changes nothing.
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
    // Any modifier key or the right button makes the drag change nothing, though dragOver still
    // moves the selection and commits.
    if (! step.locked && ! mods.anyKey() && ! mods.rightButton)
        drawStep (step, degree);
}

// The record's span arithmetic needs a scale and a range from its lists; a list without a
// selection cannot come from the user.
bool spanKnown (const vn::Melody& m)
{
    // Scale is an index from 0; range counts from 1 up to the number of range names.
    return m.scale >= 0 && m.scale < (int) vn::melodyScales.size() && m.range >= 1 && m.range <= (int) vn::rangeNames.size();
}

// The seed in a typed text: the digits after any leading white space, up to the first other
// character. Nothing when they read as 0, negative or above the largest seed.
std::optional<uint32_t> typedSeed (std::string_view text)
{
    // Space, and tab through carriage return.
    const auto isSpace = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

    auto next = std::find_if_not (text.begin(), text.end(), isSpace);
    // A minus sign is stepped over so its digits still parse, but the result is refused at the
    // end.
    const bool negative = next != text.end() && *next == '-';
    if (negative)
        ++next;

    uint64_t value = 0;
    for (; next != text.end() && isDigit (*next); ++next)
    {
        value = value * 10 + (uint64_t) (*next - '0');
        // Checked after every digit, so a long run of digits returns before the accumulator grows
        // far past the limit.
        if (value > vn::largestSeed)
            return std::nullopt;
    }

    // No digits leaves value at 0, so empty text is refused too: "  42abc" gives 42, while "-7"
    // and "x" give nothing.
    if (negative || value == 0)
        return std::nullopt;
    return (uint32_t) value;
}
} // namespace

// Remembers the store's change count with its bank, so adoptOutsideChange finds nothing to take
// until the store changes again.
WorkingPhrase::WorkingPhrase (vn::BankStore& bankStore, RefusalReport report)
    : store (bankStore),
      reportRefusal (std::move (report)),
      working (bankStore.bank()),
      seenChangeCount (bankStore.bankChangeCount())
{
}

void WorkingPhrase::replaceWith (const vn::PatternBank& bank)
{
    working = bank;
    keepSelectionOnPhrase();
}

// A shorter phrase, or another pattern, may end before the selected step.
void WorkingPhrase::keepSelectionOnPhrase()
{
    // With a length of 8 and selection 12 the selection becomes 7; the phrase must have at least
    // one step.
    selection = std::clamp (selection, 0, melody().length - 1);
}

void WorkingPhrase::checkpoint()
{
    // The bank as it is before the change; past historyLimit the oldest entry is dropped from the
    // front, and a new edit discards redo.
    undoSteps.push_back (working);
    if (undoSteps.size() > historyLimit)
        undoSteps.erase (undoSteps.begin());
    redoSteps.clear();
}

bool WorkingPhrase::commit()
{
    // On refusal the undo step checkpoint pushed stays, but the working bank becomes the store's,
    // so the editor never shows a bank the store did not take.
    if (store.setBank (working))
        return true;

    replaceWith (store.bank());
    reportRefusal (Refusal::commitRejected);
    return false;
}

WorkingPhrase::SettingsChange WorkingPhrase::changeSettings (vn::Melody candidate, std::string_view seedText)
{
    // The seed and the span are checked before any step is touched, so these refusals leave no
    // undo step and make no report.
    const auto seed = typedSeed (seedText);
    if (! seed || ! spanKnown (candidate))
        return SettingsChange::refused;
    candidate.seed = *seed;

    const int span = candidate.span();
    // Unlocked steps at or above the new span drop to span - 1: with a span of 7 a degree of 9
    // becomes 6. A locked one refuses the whole change, and since candidate is a copy, the phrase
    // is untouched.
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

    // Compared after the seed and the clamps are applied, so a change that moves nothing gives
    // unchanged and no undo step.
    if (candidate == melody())
        return SettingsChange::unchanged;

    // While a gesture is active no undo step is taken, so a slider drag does not fill the history
    // with a step for each value it passes.
    if (! gesture)
        checkpoint();
    phrase() = candidate;
    keepSelectionOnPhrase();
    commit();
    return SettingsChange::committed;
}

bool WorkingPhrase::applyStartingPoint (int id)
{
    // Refused before checkpoint, so an id out of range leaves no undo step.
    if (id < vn::goaSpiral || id > vn::progressivePulse)
        return false;

    checkpoint();
    vn::applyStartingPoint (phrase(), id);
    commit();
    return true;
}

void WorkingPhrase::generate (bool variation)
{
    checkpoint();
    // The undo step holds the seed as it was, so undo also takes the seed back.
    vn::advanceSeed (phrase());
    phrase().generate (variation);
    commit();
}

void WorkingPhrase::setStepFlag (StepFlag flag, bool on)
{
    checkpoint();
    // No lock check: any flag, lock included, can be set on a locked step.
    flagOf (phrase().steps[(size_t) selection], flag) = on;
    commit();
}

void WorkingPhrase::toggleStepFlag (StepFlag flag)
{
    // Reads the flag from the working phrase and passes its inverse, so a toggle is one undo step.
    setStepFlag (flag, ! flagOf (phrase().steps[(size_t) selection], flag));
}

void WorkingPhrase::transform (Transform mode)
{
    checkpoint();
    auto& changed = phrase();
    // Sources come from a copy taken before the loop; reading the live steps would let rotate copy
    // one step into every later one.
    const auto snapshot = changed.steps;
    const int length = changed.length;
    const int top = changed.span() - 1;

    for (int j = 0; j < length; ++j)
    {
        auto& step = changed.steps[(size_t) j];
        if (step.locked)
            continue;

        if (mode == Transform::reverse || mode == Transform::rotate)
        {
            // Reverse reads the mirror index, rotate the one before it, wrapping: with length 8,
            // step 0 takes step 7 either way, and step 7 takes step 0 in reverse. Only the degree
            // and three flags move; a locked step keeps its own values, yet still feeds its
            // neighbours from the snapshot.
            const int from = mode == Transform::reverse ? length - 1 - j : (j - 1 + length) % length;
            const auto& source = snapshot[(size_t) from];
            step.degree = source.degree;
            step.rest = source.rest;
            step.accent = source.accent;
            step.slide = source.slide;
        }
        else
        {
            // Clamped to 0..span-1, so steps already at an edge stay put while the rest move.
            step.degree = std::clamp (step.degree + (mode == Transform::degreeUp ? 1 : -1), 0, top);
        }
    }

    commit();
}

bool WorkingPhrase::history (bool redo)
{
    // Undo and redo are one move with the stacks' roles swapped: the current bank goes onto the
    // other stack, and the newest bank of this one becomes the working bank. No checkpoint here,
    // so redo is not cleared.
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
    // Selected before the change, so the clicked step is selected even when a locked step ignores
    // the press; the undo step is taken all the same.
    selection = step;
    pressStep (phrase().steps[(size_t) step], degree, mods);
    commit();
}

void WorkingPhrase::dragOver (int step, int degree, Modifiers mods)
{
    // No checkpoint: a drag's changes take no undo step of their own, and it commits even when the
    // step did not change.
    selection = step;
    dragOverStep (phrase().steps[(size_t) step], degree, mods);
    commit();
}

void WorkingPhrase::moveSelection (int delta)
{
    // Clamped rather than wrapped: moving left from step 0 stays at 0.
    selection = std::clamp (selection + delta, 0, melody().length - 1);
}

bool WorkingPhrase::nudgeDegree (int delta)
{
    // The lock is checked before checkpoint, so a refused nudge neither takes an undo step nor
    // clears redo.
    if (melody().steps[(size_t) selection].locked)
    {
        reportRefusal (Refusal::lockedStep);
        return false;
    }

    checkpoint();
    auto& step = phrase().steps[(size_t) selection];
    step.degree = std::clamp (step.degree + delta, 0, melody().span() - 1);
    commit();
    return true;
}

bool WorkingPhrase::adoptOutsideChange()
{
    // During a stroke or slider drag the editor's own uncommitted intent wins until it ends.
    // The bank is copied only after it may have changed: this runs at every tick of the window.
    const auto count = store.bankChangeCount();
    if (gesture || count == seenChangeCount)
        return false;

    seenChangeCount = count;
    const auto current = store.bank();
    // A counter change that left the bank equal to the working one keeps both histories.
    if (current == working)
        return false;

    // Cleared so undo cannot step back into a bank from before the outside change.
    undoSteps.clear();
    redoSteps.clear();
    replaceWith (current);
    return true;
}

void WorkingPhrase::takeStoreChange (const vn::PatternBank& before)
{
    // Only checkpoint() trims the history.
    undoSteps.push_back (before);
    redoSteps.clear();
    // The store already holds the new bank, so it is only taken, with no commit.
    replaceWith (store.bank());
}

void WorkingPhrase::takeLoadedPhrase (const vn::Melody& before)
{
    auto bankBefore = working;
    // Built from the working bank, which has not yet taken the load; only the selected pattern is
    // put back as it was.
    bankBefore.patterns[(size_t) bankBefore.selected] = before;
    takeStoreChange (bankBefore);
}

void WorkingPhrase::takeLoadedBank()
{
    // The working bank has not taken the load yet, so it is the bank as it was.
    takeStoreChange (working);
}

template <typename Change>
void WorkingPhrase::bankOperation (Change&& change)
{
    checkpoint();
    change (working);
    // The change may move the selected pattern, so the selection is re-clamped before committing.
    keepSelectionOnPhrase();
    commit();
}

bool WorkingPhrase::selectPattern (int pattern)
{
    if (! vn::PatternBank::validPattern (pattern) || pattern == working.selected)
        return false;

    // A filled pattern is selected without checkpoint, so undo does not return to the previous
    // selection on its own.
    if (working.isFilled (pattern))
    {
        working.selected = pattern;
        keepSelectionOnPhrase();
        commit();
        return true;
    }

    // The usual start of a variation: the pattern on screen, to change from there.
    bankOperation ([pattern] (vn::PatternBank& bank)
                   {
                       // Read while selected still names the pattern being left, so the new one
                       // starts as a copy of it.
                       bank.patterns[(size_t) pattern] = bank.selectedPattern();
                       bank.filled[(size_t) pattern] = true;
                       bank.selected = pattern;
                   });
    return true;
}

bool WorkingPhrase::copyPattern (int pattern)
{
    if (! working.isFilled (pattern))
        return false;
    // Holds a copy of the melody, not its index, so later edits or clearing of the source leave
    // what is pasted unchanged.
    copied = working.patterns[(size_t) pattern];
    return true;
}

bool WorkingPhrase::pastePattern (int pattern)
{
    if (! copied || ! vn::PatternBank::validPattern (pattern))
        return false;

    bankOperation ([this, pattern] (vn::PatternBank& bank)
                   {
                       bank.patterns[(size_t) pattern] = *copied;
                       bank.filled[(size_t) pattern] = true;
                   });
    return true;
}

bool WorkingPhrase::canClearPattern (int pattern) const noexcept
{
    // Another filled pattern must remain, so clearing cannot leave the bank with none to select.
    return working.isFilled (pattern) && std::count (working.filled.begin(), working.filled.end(), true) > 1;
}

bool WorkingPhrase::clearPattern (int pattern)
{
    if (! canClearPattern (pattern))
        return false;

    bankOperation ([pattern] (vn::PatternBank& bank)
                   {
                       bank.patterns[(size_t) pattern] = {};
                       bank.filled[(size_t) pattern] = false;

                       // remove_if packs the kept entries to the front in order; the slots after
                       // them are reset and the length shrinks: A B A C with A cleared becomes B
                       // C, length 2.
                       const auto end = std::remove_if (bank.chain.begin(), bank.chain.begin() + bank.chainLength,
                                                        [pattern] (const vn::ChainEntry& e) { return e.pattern == pattern; });
                       std::fill (end, bank.chain.end(), vn::ChainEntry {});
                       bank.chainLength = (int32_t) (end - bank.chain.begin());

                       if (bank.selected != pattern)
                           return;
                       // Searches outward, the lower neighbour first at each distance: with 1 and
                       // 5 filled, clearing 3 tries 2 and 4, then picks 1.
                       for (int distance = 1; distance < vn::patternCount; ++distance)
                           for (const int candidate : { pattern - distance, pattern + distance })
                               if (bank.isFilled (candidate))
                               {
                                   bank.selected = candidate;
                                   return;
                               }
                   });
    return true;
}

bool WorkingPhrase::appendChainEntry (int pattern)
{
    // Appending is inserting at the current length, which insertChainEntry's bounds allow.
    return insertChainEntry (working.chainLength, pattern);
}

bool WorkingPhrase::insertChainEntry (int entry, int pattern)
{
    // entry may equal chainLength, to append; a full chain or an unfilled pattern refuses.
    if (entry < 0 || entry > working.chainLength || working.chainLength >= vn::maxChainEntries || ! working.isFilled (pattern))
        return false;

    bankOperation ([entry, pattern] (vn::PatternBank& bank)
                   {
                       const auto at = bank.chain.begin() + entry;
                       // Shifts the entries from `at` one slot toward the end, back to front so
                       // none is overwritten, into the slot the length check leaves free; the new
                       // entry plays once: inserting X at 1 in A B C gives A X B C.
                       std::move_backward (at, bank.chain.begin() + bank.chainLength, bank.chain.begin() + bank.chainLength + 1);
                       *at = { pattern, 1 };
                       ++bank.chainLength;
                   });
    return true;
}

bool WorkingPhrase::removeChainEntry (int entry)
{
    if (! isChainEntry (entry))
        return false;

    bankOperation ([entry] (vn::PatternBank& bank)
                   {
                       const auto last = bank.chain.begin() + bank.chainLength;
                       // Moves the later entries down by one and resets the freed last slot, so
                       // slots past chainLength stay default.
                       std::move (bank.chain.begin() + entry + 1, last, bank.chain.begin() + entry);
                       bank.chain[(size_t) --bank.chainLength] = {};
                   });
    return true;
}

bool WorkingPhrase::setChainEntryPattern (int entry, int pattern)
{
    // A value equal to the current one refuses, so an unchanged choice takes no undo step.
    if (! isChainEntry (entry) || ! working.isFilled (pattern) || working.chain[(size_t) entry].pattern == pattern)
        return false;

    bankOperation ([entry, pattern] (vn::PatternBank& bank) { bank.chain[(size_t) entry].pattern = pattern; });
    return true;
}

bool WorkingPhrase::setChainEntryRepeats (int entry, int repeats)
{
    if (! isChainEntry (entry) || repeats < 1 || repeats > vn::maxChainRepeats
        || working.chain[(size_t) entry].repeats == repeats)
        return false;

    bankOperation ([entry, repeats] (vn::PatternBank& bank) { bank.chain[(size_t) entry].repeats = repeats; });
    return true;
}

} // namespace tavro

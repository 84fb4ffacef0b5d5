// The bank being edited, with its undo and redo histories, the selected step and the copied
// pattern, and every editing command as one transaction: checkpoint, change, commit to the bank
// store. The phrase the commands work on is the bank's selected pattern. The editor owns one and
// shows what it holds; it needs no window and no framework, so tests drive it directly over a
// store of their own.
//
// Message thread only (a test's own thread stands in for it). It reaches the live bank only
// through the store's bank() and setBank(); everything it holds is its own.
#pragma once

#include "BankStore.h"
#include "Melody.h"
#include "PatternBank.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tavro
{

class WorkingPhrase
{
public:
    enum class Transform
    {
        reverse,
        rotate,
        degreeUp,
        degreeDown
    };

    // In the order of the editor's step toggles.
    enum class StepFlag
    {
        rest,
        accent,
        slide,
        lock
    };

    enum class SettingsChange
    {
        unchanged, // nothing to do
        refused,   // the phrase stays; the controls must show it again
        committed  // a new phrase went to the store
    };

    // Why a command changed nothing, for the one-line message the editor shows.
    enum class Refusal
    {
        commitRejected,  // the store refused the phrase; its own came back
        lockedAboveSpan, // a settings change would move a locked step
        lockedStep       // the selected step is locked against a pitch change
    };

    // The keys and the mouse button of a press or drag in the piano roll. `command` is the key
    // the platform uses for commands (Ctrl itself where there is no separate one).
    struct Modifiers
    {
        bool shift = false;
        bool alt = false;
        bool ctrl = false;
        bool command = false;
        bool rightButton = false;

        bool anyKey() const noexcept { return shift || alt || ctrl || command; }
    };

    // Where refusals go (the editor's status line).
    using RefusalReport = std::function<void (Refusal)>;

    static constexpr size_t historyLimit = 100;

    WorkingPhrase (vn::BankStore&, RefusalReport);

    // What it holds: the bank, its selected pattern (the phrase every command works on) and the
    // histories of whole banks, which stay where they are for as long as it lives.
    const vn::PatternBank& bank() const noexcept { return working; }
    const vn::Melody& melody() const noexcept { return working.selectedPattern(); }
    const std::vector<vn::PatternBank>& undoHistory() const noexcept { return undoSteps; } // newest last
    const std::vector<vn::PatternBank>& redoHistory() const noexcept { return redoSteps; } // newest last
    bool canUndo() const noexcept { return ! undoSteps.empty(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }
    // Always a step of the phrase.
    int selectedStep() const noexcept { return selection; }

    // A roll stroke or a slider drag is under way: setting changes take no further undo step and
    // a phrase changed elsewhere waits for its end.
    bool gestureActive() const noexcept { return gesture; }
    void setGestureActive (bool active) noexcept { gesture = active; }

    // The transaction: an undo step of the bank as it is, and the hand-over of the changed bank.
    // A refused hand-over takes the store's bank back and reports it.
    void checkpoint();
    bool commit();

    // The settings of `candidate` with the seed typed as `seedText`. An unreadable seed or a
    // list without a selection is dropped silently; a locked step above the new span refuses the
    // change; unlocked steps above it move to the top degree.
    SettingsChange changeSettings (vn::Melody candidate, std::string_view seedText);

    // Each takes one undo step and commits. applyStartingPoint ignores ids outside the list.
    bool applyStartingPoint (int id);
    void generate (bool variation);
    void setStepFlag (StepFlag, bool on);
    // The flag of the selected step turned over, as its toggle's click would.
    void toggleStepFlag (StepFlag);
    void transform (Transform);

    // Moves the newest bank of one history into the other; false when there is none.
    bool history (bool redo);

    // A press or a drag in the piano roll over the cell of `step` and `degree`, with the
    // gesture's modifier keys and mouse button.
    void press (int step, int degree, Modifiers);
    void dragOver (int step, int degree, Modifiers);

    void moveSelection (int delta);

    // The selected step's degree up or down; false, refused, when the step is locked.
    bool nudgeDegree (int delta);

    // Takes a bank changed elsewhere (a restored host state) with fresh histories, unless a
    // gesture is under way. True when it took one.
    bool adoptOutsideChange();

    // The store has just loaded a phrase file into the selected pattern; the bank with `before`
    // in its place becomes the undo step.
    void takeLoadedPhrase (const vn::Melody& before);
    // The store has just loaded a whole bank; the bank as it was becomes the undo step.
    void takeLoadedBank();

    // The bank's operations. Each that changes the bank is one undo step and a commit; a
    // refused one (a pattern or entry that is not there, a full chain) changes nothing and
    // returns false.

    // Makes a pattern the one the commands work on. An empty one first becomes a copy of the
    // selected pattern, an undo step; selecting a filled one is none. False when it was selected.
    bool selectPattern (int pattern);
    // Remembers a filled pattern for pasting (no undo step).
    bool copyPattern (int pattern);
    bool hasCopiedPattern() const noexcept { return copied.has_value(); }
    // The copied pattern into `pattern`, which becomes filled.
    bool pastePattern (int pattern);
    // Empties a filled pattern other than the last filled one, and takes the chain's entries of
    // it out. A selected pattern passes the selection to the filled pattern nearest before it,
    // or else after it.
    bool canClearPattern (int pattern) const noexcept;
    bool clearPattern (int pattern);

    // The chain's entries, at most vn::maxChainEntries, each a filled pattern played 1 to
    // vn::maxChainRepeats times. Setting an entry to what it is already changes nothing.
    bool appendChainEntry (int pattern);
    bool insertChainEntry (int entry, int pattern);
    bool removeChainEntry (int entry);
    bool setChainEntryPattern (int entry, int pattern);
    bool setChainEntryRepeats (int entry, int repeats);

private:
    // Replaces the whole bank, whose selected pattern may differ in length, keeping the selection
    // on a step of that pattern.
    void replaceWith (const vn::PatternBank&);
    void keepSelectionOnPhrase();
    vn::Melody& phrase() noexcept { return working.patterns[(size_t) working.selected]; }
    bool isChainEntry (int entry) const noexcept { return entry >= 0 && entry < working.chainLength; }
    // Takes an undo step, lets `change` change the bank and commits it.
    template <typename Change>
    void bankOperation (Change&&);
    // The undo step of a change made by the store itself, now taken from it.
    void takeStoreChange (const vn::PatternBank& before);

    vn::BankStore& store;
    RefusalReport reportRefusal;
    vn::PatternBank working;
    // The store's bankChangeCount() when its bank was last compared with the working one.
    int32_t seenChangeCount;
    std::vector<vn::PatternBank> undoSteps, redoSteps; // newest last
    std::optional<vn::Melody> copied;
    int selection = 0;
    bool gesture = false;
};

} // namespace tavro

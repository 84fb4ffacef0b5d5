// The phrase being edited, with its undo and redo histories and the selected step, and every
// editing command as one transaction: checkpoint, change, commit to the phrase store. The editor
// owns one and shows what it holds; it needs no window and no framework, so tests drive it
// directly over a store of their own.
//
// Message thread only (a test's own thread stands in for it). It reaches the live phrase only
// through the store's melody() and setMelody(); everything it holds is its own.
#pragma once

#include "Melody.h"
#include "PhraseStore.h"

#include <functional>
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

    WorkingPhrase (vn::PhraseStore&, RefusalReport);

    // What it holds. The phrase and the histories stay where they are for as long as it lives.
    const vn::Melody& melody() const noexcept { return working; }
    const std::vector<vn::Melody>& undoHistory() const noexcept { return undoSteps; } // newest last
    const std::vector<vn::Melody>& redoHistory() const noexcept { return redoSteps; } // newest last
    bool canUndo() const noexcept { return ! undoSteps.empty(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }
    // Always a step of the phrase.
    int selectedStep() const noexcept { return selection; }

    // A roll stroke or a slider drag is under way: setting changes take no further undo step and
    // a phrase changed elsewhere waits for its end.
    bool gestureActive() const noexcept { return gesture; }
    void setGestureActive (bool active) noexcept { gesture = active; }

    // The transaction: an undo step of the phrase as it is, and the hand-over of the changed
    // phrase. A refused hand-over takes the store's phrase back and reports it.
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

    // Moves the newest phrase of one history into the other; false when there is none.
    bool history (bool redo);

    // A press or a drag in the piano roll over the cell of `step` and `degree`, with the
    // gesture's modifier keys and mouse button.
    void press (int step, int degree, Modifiers);
    void dragOver (int step, int degree, Modifiers);

    void moveSelection (int delta);

    // The selected step's degree up or down; false, refused, when the step is locked.
    bool nudgeDegree (int delta);

    // Takes a phrase changed elsewhere (a restored host state) with a fresh history, unless a
    // gesture is under way. True when it took one.
    bool adoptOutsideChange();

    // The store has just loaded a phrase file; `before` becomes the undo step.
    void takeLoadedPhrase (const vn::Melody& before);

private:
    // Replaces the whole phrase, whose length may differ, keeping the selection on a step of it.
    void replaceWith (const vn::Melody&);

    vn::PhraseStore& store;
    RefusalReport reportRefusal;
    vn::Melody working;
    std::vector<vn::Melody> undoSteps, redoSteps; // newest last
    int selection = 0;
    bool gesture = false;
};

} // namespace tavro

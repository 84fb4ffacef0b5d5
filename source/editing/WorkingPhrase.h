// The phrase being edited, with its undo and redo histories and the selected step, and every
// editing command as one transaction: checkpoint, change, commit to the processor. The editor
// owns one and shows what it holds; it needs no window, so tests drive it directly.
//
// Message thread only (a test's own thread stands in for it). It reaches the processor only
// through melody() and setMelody(), which take the processor's lock; everything it holds is its
// own.
#pragma once

#include "Melody.h"
#include "Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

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
        committed  // a new phrase went to the processor
    };

    // Where the one-line messages of refusals go (the editor's status line).
    using StatusReport = std::function<void (const juce::String&)>;

    static constexpr size_t historyLimit = 100;

    WorkingPhrase (TavroProcessor&, StatusReport);

    // The transaction: an undo step of the phrase as it is, and the hand-over of the changed
    // phrase. A refused hand-over takes the processor's phrase back and reports it.
    void checkpoint();
    bool commit();

    // The settings of `candidate` with the seed typed as `seedText`. An unreadable seed or a
    // list without a selection is dropped silently; a locked step above the new span refuses the
    // change; unlocked steps above it move to the top degree.
    SettingsChange changeSettings (vn::Melody candidate, const juce::String& seedText);

    // Each takes one undo step and commits. applyStartingPoint ignores ids outside the list.
    bool applyStartingPoint (int id);
    void generate (bool variation);
    void setStepFlag (StepFlag, bool on);
    void transform (Transform);

    // Moves the newest phrase of one history into the other; false when there is none.
    bool history (bool redo);

    // A press or a drag in the piano roll over the cell of `step` and `degree`, with the
    // gesture's modifier keys and mouse button.
    void press (int step, int degree, const juce::ModifierKeys&);
    void dragOver (int step, int degree, const juce::ModifierKeys&);

    void moveSelection (int delta);

    // The selected step's degree up or down; false, with a message, when the step is locked.
    bool nudgeDegree (int delta);

    // Takes a phrase changed elsewhere (a restored host state) with a fresh history, unless a
    // gesture is under way. True when it took one.
    bool adoptOutsideChange();

    // The processor has just loaded a phrase file; `before` becomes the undo step.
    void takeLoadedPhrase (const vn::Melody& before);

    vn::Melody workingMelody;
    std::vector<vn::Melody> undoHistory, redoHistory; // newest last
    int selectedStep = 0;
    bool gestureActive = false; // a roll stroke or a slider drag is under way

private:
    TavroProcessor& processor;
    StatusReport showStatus;
};

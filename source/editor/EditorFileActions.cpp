/*
 * Runs the editor's file commands. Each action takes its dialog title, file pattern and flags from
 * a table indexed by the action and opens an asynchronous chooser, whose callback hands the chosen
 * file to completeFileAction. That writes MIDI, saves the phrase or loads one, then reports the
 * outcome on the status line. Exports use the working phrase, with its tempo replaced by the
 * playback tempo rounded into the allowed range. The drag button starts an external drag of a
 * freshly written temporary MIDI file once the pointer has moved far enough.
 */
#include "Editor.h"
#include "MelodyMidi.h"

#include <cmath>

namespace
{

struct FileActionDialog
{
    const char* title;
    const char* pattern;
    int flags;
};

// Save dialogs ask before overwriting an existing file; open dialogs only select existing files.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// In the order of TavroEditor::FileAction.
const FileActionDialog fileActionDialogs[] = {
    { "Save MIDI", "*.mid", saveFlags },
    { "Save TAVRO phrase", "*.tavro", saveFlags },
    { "Open TAVRO phrase", "*.tavro", openFlags },
};

} // namespace

TavroEditor::DragButton::~DragButton() = default;

void TavroEditor::DragButton::mouseDown (const juce::MouseEvent& event)
{
    // Cleared on every press, so each press can start at most one drag.
    dragStarted = false;
    juce::TextButton::mouseDown (event);
}

void TavroEditor::DragButton::mouseDrag (const juce::MouseEvent& event)
{
    juce::TextButton::mouseDrag (event);

    // A move under 6 pixels stays a plain click; past it, onDragStart fires once for the rest of
    // the press.
    if (! dragStarted && event.getDistanceFromDragStart() >= 6)
    {
        dragStarted = true;
        if (onDragStart)
            onDragStart();
    }
}

void TavroEditor::fileAction (FileAction action)
{
    const auto& dialog = fileActionDialogs[(size_t) action];
    // Held as a member so the chooser outlives its asynchronous dialog.
    chooser = std::make_unique<juce::FileChooser> (dialog.title, juce::File(), dialog.pattern, true, false, nullptr);
    chooser->launchAsync (dialog.flags,
                          [editor = juce::Component::SafePointer<TavroEditor> (this), action] (const juce::FileChooser& fc)
                          {
                              // The window may close while the dialog is open; the result is then
                              // dropped.
                              if (editor != nullptr)
                                  editor->completeFileAction (action, fc.getResult());
                          });
}

void TavroEditor::completeFileAction (FileAction action, const juce::File& chosen)
{
    // A cancelled dialog returns an empty File, so nothing is saved and no status is shown.
    if (chosen == juce::File())
        return;

    bool succeeded = false;
    switch (action)
    {
        // The extension is forced, so a name typed without ".mid" still gets it.
        case FileAction::saveMidi: succeeded = vn::writeMelodyMidi (melodyForExport(), chosen.withFileExtension ("mid")); break;
        case FileAction::savePhrase: succeeded = audioProcessor.savePhrase (chosen.withFileExtension ("tavro")); break;
        case FileAction::openPhrase: succeeded = openPhrase (chosen); break;
    }

    showStatus (succeeded ? "Saved / loaded successfully" : "File operation failed; phrase preserved.");
}

bool TavroEditor::openPhrase (const juce::File& file)
{
    const auto before = workingPhrase.melody();
    if (! audioProcessor.loadPhrase (file))
        return false;

    // Undo returns to the phrase from before the load.
    workingPhrase.takeLoadedPhrase (before);
    sync();
    return true;
}

vn::Melody TavroEditor::melodyForExport() const
{
    auto exported = workingPhrase.melody();
    exported.tempo = exportTempo (audioProcessor.playbackStatus().tempo);
    return exported;
}

int TavroEditor::exportTempo (double playbackTempo)
{
    // For example, a playback tempo of 140.6 gives 141, and a tempo outside the range is clamped
    // to its nearer end.
    return juce::jlimit ((int) vn::slowestTempo, (int) vn::fastestTempo, (int) std::lround (playbackTempo));
}

void TavroEditor::startMidiDrag()
{
    // A random hex suffix keeps repeated drags from reusing a name, and getNonexistentChildFile
    // adds a further suffix if the name is already taken.
    const auto name = "Varnel TAVRO - " + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, ".mid", true);

    if (! vn::writeMelodyMidi (melodyForExport(), file))
    {
        showStatus ("MIDI export failed");
        return;
    }

    // The file is offered for copying and stays in the temporary folder after the drop.
    if (! juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, &dragButton, nullptr))
        showStatus ("Drag unavailable here. Use SAVE MIDI.");
}

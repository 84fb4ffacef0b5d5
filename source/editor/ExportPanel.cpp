/*
 * Runs the panel's five file buttons through one asynchronous file dialog each, described by a row
 * of fileActionDialogs, and its drag button through a temporary MIDI file handed to the desktop.
 * fileAction opens the chooser where startingFile says. completeFileAction is called back with the
 * choice; it forces the saving extension, loads or saves through the processor or the MIDI writer,
 * and reports the outcome in the host's status line. Loads pass through the working phrase so that
 * undo can return to what was there, and then the host refreshes every panel. Both MIDI exports
 * write the chain or the phrase as exportsChain decides, at the tempo in use.
 */
#include "ExportPanel.h"
#include "DialogFolder.h"
#include "EditorDrawing.h"
#include "MelodyMidi.h"
#include "Palette.h"

#include <cmath>

namespace tavro
{

namespace
{

// One file action's dialog: its title, file pattern and chooser flags, plus what startingFile and
// completeFileAction need to name the file and word a failure.
struct FileActionDialog
{
    const char* title;
    const char* pattern;
    int flags;
    const char* extension; // of the file written; none for opening
    const char* name;      // suggested for the file written; none for one made from the phrase
    const char* failure;   // the status line's words when the action fails
};

// Saving asks the chooser to confirm before it replaces an existing file, while opening only picks
// a file to read.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::warnAboutOverwriting;
constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

constexpr const char* phraseFailure = "File operation failed; phrase preserved.";

// In the order of ExportPanel::FileAction.
const FileActionDialog fileActionDialogs[] = {
    { "Save MIDI", "*.mid", saveFlags, "mid", nullptr, phraseFailure },
    { "Save TAVRO phrase", "*.tavro", saveFlags, "tavro", nullptr, phraseFailure },
    { "Open TAVRO phrase", "*.tavro", openFlags, nullptr, nullptr, phraseFailure },
    { "Save TAVRO bank", "*.tavrobank", saveFlags, "tavrobank", "TAVRO-bank", "File operation failed; bank preserved." },
    { "Open TAVRO bank", "*.tavrobank", openFlags, nullptr, nullptr, "Bank file unreadable; bank preserved." },
};

// The phrase's root, scale and seed, which with its settings bring it back, in letters, digits
// and hyphens only, so that the name survives every file system, archive and host it travels
// through: "TAVRO-Csharp-Phrygian-dominant-seed-42".
juce::String suggestedName (const vn::Melody& m)
{
    // An out-of-range key or scale index is clamped to the nearest entry, so a damaged phrase
    // still gets a name rather than reading past the table.
    const auto key = vn::keyNames[(size_t) juce::jlimit (0, (int) vn::keyNames.size() - 1, (int) m.key)];
    const auto scale = vn::melodyScales[(size_t) juce::jlimit (0, (int) vn::melodyScales.size() - 1, (int) m.scale)].name;
    // The "#" is spelled out before filtering, so a key shown as "C#" gives "Csharp" rather than a
    // bare "C-".
    const auto words = (juce::String ("TAVRO ") + key + " " + scale + " seed " + juce::String (m.seed)).replace ("#", "sharp");

    juce::String name;
    for (const auto c : words)
    {
        // Each run of anything but an ASCII letter or digit, spaces included, becomes one hyphen,
        // so "seed 42" gives "seed-42", and a non-ASCII letter is treated like punctuation.
        if (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c))
            name << juce::String::charToString (c);
        else if (! name.endsWithChar ('-'))
            name << "-";
    }
    // The words start with "TAVRO", so only a trailing hyphen, left by a final symbol, can need
    // trimming.
    return name.trimCharactersAtEnd ("-");
}

// The chain has no root, scale or seed of its own.
constexpr const char* chainName = "TAVRO-chain";

} // namespace

ExportPanel::ExportPanel (TavroProcessor& owner, WorkingPhrase& workingPhrase, PanelHost& window, juce::LookAndFeel& look)
    : EditorPanel ("Save and export", look), processor (owner), phrase (workingPhrase), host (window)
{
    // In the panel before they are styled: some controls take colours from the look then.
    place ("openPhraseButton", { &openPhraseButton });
    place ("savePhraseButton", { &savePhraseButton });
    place ("openBankButton", { &openBankButton });
    place ("saveBankButton", { &saveBankButton });
    place ("saveMidiButton", { &saveMidiButton });
    place ("dragButton", { &dragButton });

    // The five text buttons take their caption as their component name. dragButton is named
    // separately below, since a braced list mixing its type with TextButton pointers could not
    // deduce one element type.
    for (auto* button : { &openPhraseButton, &savePhraseButton, &openBankButton, &saveBankButton, &saveMidiButton })
        button->setName (button->getButtonText());
    // Spelled out as Button pointers so that dragButton can join the list; with the keyboard
    // focus, each button gets the look's focus outline.
    for (auto* button : std::initializer_list<juce::Button*> { &openPhraseButton, &savePhraseButton, &openBankButton,
                                                               &saveBankButton, &saveMidiButton, &dragButton })
        button->setWantsKeyboardFocus (true);

    openPhraseButton.setTooltip ("Open a TAVRO phrase file. Undo returns to the melody you had.");
    savePhraseButton.setTooltip ("Save this melody with all its settings as a TAVRO phrase file.");
    openBankButton.setTooltip ("Open a TAVRO bank file with all eight patterns and the chain. Undo returns to the bank you had.");
    saveBankButton.setTooltip ("Save all eight patterns and the chain as a TAVRO bank file.");
    saveMidiButton.setTooltip ("Save this melody as a MIDI file at the tempo in use, for any DAW or synth. "
                               "With the chain on, saves the whole chain.");
    dragButton.setName ("DRAG MIDI");
    dragButton.setTooltip ("Drag this melody as a MIDI file onto a DAW instrument track. SAVE MIDI is the fallback. "
                           "With the chain on, drags the whole chain.");
    dragButton.setColour (juce::TextButton::buttonColourId, palette::dragButtonBody);

    // Each button hands its action to fileAction, and that enum value also picks the dialog row,
    // so handler and row must agree.
    saveMidiButton.onClick = [this] { fileAction (FileAction::saveMidi); };
    savePhraseButton.onClick = [this] { fileAction (FileAction::savePhrase); };
    openPhraseButton.onClick = [this] { fileAction (FileAction::openPhrase); };
    saveBankButton.onClick = [this] { fileAction (FileAction::saveBank); };
    openBankButton.onClick = [this] { fileAction (FileAction::openBank); };
    // The drag button acts on the start of a drag rather than on a click, so the file is written
    // only once a drag begins.
    dragButton.onDragStart = [this] { startMidiDrag(); };
}

ExportPanel::~ExportPanel() = default;

void ExportPanel::paint (juce::Graphics& g)
{
    using editorDrawing::drawBoldText, editorDrawing::designArea;
    namespace L = editorLayout;
    using J = juce::Justification;
    // The heading sits in the heading box of the fifth layout panel, and the drag hint is
    // right-aligned in its own box.
    drawBoldText (g, "04  Save & export", palette::ink, 17.0f, designArea (L::headingOf (L::panels[4])), J::centredLeft);
    drawBoldText (g, "Drag MIDI to your instrument track", palette::secondaryText, 13.0f, designArea (L::dragHint),
                  J::centredRight);
}

void ExportPanel::fileAction (FileAction action)
{
    // The enum value indexes the table directly, so a new action needs a row at the same position.
    const auto& dialog = fileActionDialogs[(size_t) action];
    // The chooser is held in a member so that it outlives this call while its dialog is open;
    // starting another action replaces the previous chooser and so destroys it.
    chooser = std::make_unique<juce::FileChooser> (dialog.title, startingFile (action), dialog.pattern, true, false, nullptr);
    chooser->launchAsync (dialog.flags,
                          [panel = juce::Component::SafePointer<ExportPanel> (this), action] (const juce::FileChooser& fc)
                          {
                              // The SafePointer turns a callback that arrives after the panel is
                              // gone into nothing, rather than a call on a destroyed panel.
                              if (panel != nullptr)
                                  panel->completeFileAction (action, fc.getResult());
                          });
}

juce::File ExportPanel::startingFile (FileAction action) const
{
    const auto& dialog = fileActionDialogs[(size_t) action];
    const auto folder = dialogFolder::current();
    // Opening actions start in the folder alone, with no name suggested.
    if (dialog.extension == nullptr)
        return folder;
    // MIDI of the chain takes the chain name and a bank takes its fixed name. Otherwise the name
    // is built from the working phrase, so SAVE MIDI with the chain off suggests the suggestedName
    // result plus ".mid".
    const auto name = action == FileAction::saveMidi && exportsChain() ? juce::String (chainName)
                    : dialog.name != nullptr                          ? juce::String (dialog.name)
                                                                      : suggestedName (phrase.melody());
    return folder.getChildFile (name).withFileExtension (dialog.extension);
}

void ExportPanel::completeFileAction (FileAction action, const juce::File& chosen)
{
    // A cancelled dialog yields the default File, which ends the action with no status message.
    if (chosen == juce::File())
        return;

    // The folder is remembered before the action runs, so the next dialog opens there even if this
    // action fails.
    dialogFolder::remember (chosen);
    const auto& dialog = fileActionDialogs[(size_t) action];
    // A saved file always gets its action's extension, so choosing "tune.txt" for SAVE MIDI writes
    // "tune.mid"; an opened file keeps the name chosen.
    const auto file = dialog.extension == nullptr ? chosen : chosen.withFileExtension (dialog.extension);

    bool succeeded = false;
    switch (action)
    {
        case FileAction::saveMidi: succeeded = writeMidi (file); break;
        case FileAction::savePhrase: succeeded = processor.savePhrase (file); break;
        case FileAction::openPhrase: succeeded = openPhrase (file); break;
        case FileAction::saveBank: succeeded = processor.saveBank (file); break;
        case FileAction::openBank: succeeded = openBank (file); break;
    }

    // Which file, as the dialog may have changed its extension.
    const juce::String outcome = succeeded ? "Saved / loaded successfully" : dialog.failure;
    host.showStatus (outcome + " (" + file.getFileName() + ")");
}

bool ExportPanel::openPhrase (const juce::File& file)
{
    // The working melody is copied before the load, so it can be handed to takeLoadedPhrase as
    // what undo brings back.
    const auto before = phrase.melody();
    // A failed load returns before the working phrase or the host is touched.
    if (! processor.loadPhrase (file))
        return false;

    // Undo returns to the phrase from before the load.
    phrase.takeLoadedPhrase (before);
    // committed makes every panel and the roll show the loaded phrase.
    host.committed();
    return true;
}

bool ExportPanel::exportsChain() const
{
    // The chain parameter alone is not enough: an empty chain exports the working phrase instead.
    return processor.parameterValues().chain() && phrase.bank().chainLength > 0;
}

bool ExportPanel::writeMidi (const juce::File& file) const
{
    return exportsChain() ? vn::writeChainMidi (bankForExport(), file) : vn::writeMelodyMidi (melodyForExport(), file);
}

bool ExportPanel::openBank (const juce::File& file)
{
    // Unlike openPhrase, no copy is taken first: takeLoadedBank is handed nothing, and the host is
    // told only after a successful load.
    if (! processor.loadBank (file))
        return false;

    // Undo returns to the bank from before the load.
    phrase.takeLoadedBank();
    host.committed();
    return true;
}

vn::Melody ExportPanel::melodyForExport() const
{
    auto exported = phrase.melody();
    // The exported melody carries the tempo in use rather than its own manual tempo, rounded and
    // clamped.
    exported.tempo = exportTempo (processor.playbackStatus().tempo);
    return exported;
}

// The chain plays at the host's tempo when it follows the host, and otherwise each pattern at its
// own: the file then takes the tempo it starts at, its first entry's (see writeChainMidi).
vn::PatternBank ExportPanel::bankForExport() const
{
    auto exported = phrase.bank();
    const auto status = processor.playbackStatus();
    // When the host is not followed, the bank is exported unchanged. The chain's first entry
    // exists here because writeMidi exports the bank only while chainLength is positive.
    if (status.following)
        exported.patterns[(size_t) exported.chain[0].pattern].tempo = exportTempo (status.tempo);
    return exported;
}

int ExportPanel::exportTempo (double playbackTempo)
{
    // lround rounds halves away from zero before the clamp, so 119.5 gives 120 and 120.4 gives
    // 120.
    return juce::jlimit ((int) vn::slowestTempo, (int) vn::fastestTempo, (int) std::lround (playbackTempo));
}

void ExportPanel::startMidiDrag()
{
    // A random hex suffix keeps successive drags from reusing one name; if the name still exists,
    // getNonexistentChildFile adds a bracketed number.
    const auto name = "Varnel TAVRO - " + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, ".mid", true);

    // When the write fails, nothing is offered to the desktop; the status line says so instead.
    if (! writeMidi (file))
    {
        host.showStatus ("MIDI export failed");
        return;
    }

    // The file is offered for copying and stays in the temporary folder after the drop.
    if (! juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, &dragButton, nullptr))
        host.showStatus ("Drag unavailable here. Use SAVE MIDI.");
}

} // namespace tavro

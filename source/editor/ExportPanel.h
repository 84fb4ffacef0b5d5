// "04  Save & export": OPEN PHRASE and SAVE PHRASE, OPEN BANK and SAVE BANK, SAVE MIDI, and DRAG
// MIDI, which offers the working phrase to the desktop as a MIDI file. With the chain on, the two
// MIDI exports write the whole chain once through instead. Message thread only.
#pragma once

#include "DragButton.h"
#include "EditorPanel.h"
#include "Plugin.h"
#include "WorkingPhrase.h"

#include <memory>

namespace tavro
{

class ExportPanel final : public EditorPanel
{
public:
    ExportPanel (TavroProcessor&, WorkingPhrase&, PanelHost&, juce::LookAndFeel&);
    ~ExportPanel() override;

    // The dialog runs asynchronously and hands its result to completeFileAction; an empty file
    // means it was cancelled.
    enum class FileAction
    {
        saveMidi,
        savePhrase,
        openPhrase,
        saveBank,
        openBank
    };
    void fileAction (FileAction);
    void completeFileAction (FileAction, const juce::File& chosen);
    // Where the dialog of an action starts: the last folder used, with a name made from the
    // working phrase for the saving actions, a fixed one for a bank, or "TAVRO-chain" for a MIDI
    // file of the chain.
    juce::File startingFile (FileAction) const;
    bool dialogOpen() const noexcept { return chooser != nullptr; }
    void closeDialog() { chooser.reset(); }

    // Playback tempo written into exported MIDI files: rounded and kept within the tempo range.
    static int exportTempo (double playbackTempo);

    void paint (juce::Graphics&) override;

private:
    // Writes the MIDI export to a new temporary file and offers it to the desktop.
    void startMidiDrag();
    bool openPhrase (const juce::File&);
    bool openBank (const juce::File&);
    // The chain when it is on and has entries, else the working phrase.
    bool exportsChain() const;
    bool writeMidi (const juce::File&) const;
    vn::Melody melodyForExport() const;
    vn::PatternBank bankForExport() const;

    TavroProcessor& processor;
    WorkingPhrase& phrase;
    PanelHost& host;
    juce::TextButton openPhraseButton { "OPEN PHRASE" }, savePhraseButton { "SAVE PHRASE" }, saveMidiButton { "SAVE MIDI" };
    juce::TextButton openBankButton { "OPEN BANK" }, saveBankButton { "SAVE BANK" };
    DragButton dragButton { "DRAG MIDI" };
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace tavro

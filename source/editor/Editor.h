// The editor window: the design canvas scaled to the window, its panels and piano roll, the
// header's controls, the keys and the status poll. The panels and the roll each hold their own
// controls and commands; the editing commands with their undo history live in the working
// phrase, which they all share.
//
// Message thread only. It reaches the processor through bank(), setBank(), melody(), setMelody(),
// the phrase files, the published playback status, the transport requests and the host
// parameters, never through the processor's bank directly.
#pragma once

#include "ChainPanel.h"
#include "ChoiceBox.h"
#include "ComposePanel.h"
#include "EditPanel.h"
#include "EditorImage.h"
#include "EditorLayout.h"
#include "EditorPanel.h"
#include "ExportPanel.h"
#include "GroovePanel.h"
#include "Look.h"
#include "PatternPanel.h"
#include "PianoRoll.h"
#include "Plugin.h"
#include "RefreshPoll.h"
#include "TransformPanel.h"
#include "TransportPanel.h"
#include "WorkingPhrase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <optional>

class TavroEditor : public juce::AudioProcessorEditor,
                    public tavro::ControlUsedLast,
                    private tavro::EditorImage::Owner,
                    private tavro::PianoRoll::Host,
                    private tavro::PanelHost
{
public:
    explicit TavroEditor (TavroProcessor&);
    ~TavroEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    // The status poll, every tickMilliseconds: the transport, the tempo line, a phrase changed
    // elsewhere and the play head.
    void timerCallback();
    static constexpr int tickMilliseconds = 50;

    // Design canvas the window shows, scaled and centred.
    static constexpr int designWidth = tavro::editorLayout::canvasWidth;
    static constexpr int designHeight = tavro::editorLayout::canvasHeight;

    static juce::Rectangle<int> designArea (tavro::editorLayout::Box box) { return { box.x, box.y, box.width, box.height }; }

    // Within the scale's limits, and no larger than fits the display (largestScale).
    void setViewScale (float scale);
    void fitScreen (bool neverGrow);
    void showStatus (const juce::String& text) override;
    // A message about the producer's data (settings not saved, state kept aside): it holds the
    // status line until the producer next clicks or types in the window.
    void showWarning (const juce::String& text) { transport.showWarning (text); }
    // Where the app around the editor can tell whether sound can leave it (a plug-in host always
    // has an output; the stand-alone app may have no audio device open).
    void setAudioOutputCheck (tavro::TransportPanel::AudioOutputCheck check) { transport.setAudioOutputCheck (std::move (check)); }
    // The processor's state was just replaced on the producer's request (the stand-alone app's
    // reset): the phrase shown until now becomes an undo step, where a change from elsewhere
    // would drop the histories.
    void keepUndoStepOfReplacedPhrase();
    // Ends the hold of the message shown last: the next tick shows the tempo line again.
    void releaseStatusLine() { transport.releaseStatusLine(); }

    // What the window shows, read-only: the phrase being edited with its histories and the
    // selected step, the scale and placement of the canvas, when a status message stops holding
    // the status line, and the tooltip window while the pointer is over the editor.
    const tavro::WorkingPhrase& editing() const noexcept { return workingPhrase; }
    float viewScale() const noexcept { return scale; }
    const juce::AffineTransform& view() const noexcept { return viewTransform; }
    double statusHeldUntil() const noexcept { return transport.statusHeldUntil(); }
    juce::TooltipWindow* tooltipWindow() noexcept { return tooltips ? &*tooltips : nullptr; }

private:
    void addHeaderControls();
    void showScaleInSizeBox();
    void displaySizeChosen();
    const juce::Displays::Display* displayShowingEditor() const;
    // The largest scale at which the window holding the editor lies within its display's user
    // area, within the scale's limits.
    float largestScale() const;
    void offerFittingSizes();
    void parentHierarchyChanged() override;
    void sync();
    void adoptOutsideChange();
    void showRefusal (tavro::WorkingPhrase::Refusal);
    void controlPressed (juce::Component&);
    bool stepFlagKey (const juce::KeyPress&);

    // ControlUsedLast
    juce::Component* controlUsedLast() override { return usedLast.getComponent(); }
    void forgetControlUsed() override { usedLast = nullptr; }

    // PanelHost
    void committed() override { sync(); }
    void settingsChanged() override;
    void takeTypedSeed() override;

    // PianoRoll::Host
    void rollCommitted() override { sync(); }
    void repaintWindow (juce::Rectangle<int> pixels, bool imageUnchanged) override;
    bool paintingIntoImage() const override { return paintingImage; }

    void paintBackground (juce::Graphics&) const;
    void paintPanelShapes (juce::Graphics&) const;
    void paintHeader (juce::Graphics&) const;
    void paintFooter (juce::Graphics&) const;

    // EditorImage::Owner
    juce::Component& component() override { return *this; }
    void paintIntoImage (juce::Graphics&) override;
    void paintOverImage (juce::Graphics&) override;

    TavroProcessor& audioProcessor;
    TavroLook look;
    // Asks the display server where the pointer is several times a second, so it exists only
    // while the pointer is over the editor.
    std::optional<juce::TooltipWindow> tooltips;
    float scale = 1.0f;
    juce::AffineTransform viewTransform;

    // Before the panels and the roll, whose callbacks reach it, so that it outlives them.
    tavro::WorkingPhrase workingPhrase;
    tavro::PianoRoll pianoRoll { workingPhrase, *this };
    tavro::TransportPanel transport { audioProcessor, workingPhrase, look };
    tavro::ComposePanel compose { workingPhrase, *this, look };
    tavro::GroovePanel groove { workingPhrase, *this, look };
    tavro::EditPanel editNotes { workingPhrase, *this, look };
    tavro::TransformPanel seedAndTransforms { workingPhrase, *this, look };
    tavro::ExportPanel saveAndExport { audioProcessor, workingPhrase, *this, look };
    tavro::PatternPanel patterns { audioProcessor, workingPhrase, *this, look };
    tavro::ChainPanel chain { audioProcessor, workingPhrase, *this, look };
    // Each panel, in the order they paint and show the phrase.
    const std::array<tavro::EditorPanel*, 8> panels { &transport, &compose, &groove, &editNotes, &seedAndTransforms,
                                               &saveAndExport, &patterns, &chain };

    tavro::ChoiceBox inputBox, sizeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> inputAttachment;

    bool syncing = false;
    bool ready = false;
    tavro::EditorImage* image = nullptr; // owned by the component
    bool paintingImage = false;   // the play head is drawn over the image, not into it

    // The command button or roll pressed last, which keeps the keyboard focus (ChoiceBox).
    juce::Component::SafePointer<juce::Component> usedLast;

    // Creates the tooltip window while the pointer is over the editor or any of its controls,
    // tells the status line of every click there, and notes which control a press used.
    struct PointerWatch final : juce::MouseListener
    {
        explicit PointerWatch (TavroEditor& e) : editor (e) {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent& event) override;
        TavroEditor& editor;
    };
    PointerWatch pointerWatch { *this };

    // Last, so that it is gone before anything it polls.
    tavro::RefreshPoll statusPoll { *this, tickMilliseconds, [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavroEditor)
};

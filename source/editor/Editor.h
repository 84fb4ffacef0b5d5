// The editor window: every control, the piano roll, the file actions and the MIDI drag. The
// editing commands with their undo history live in its WorkingPhrase, which it shows and calls.
//
// Message thread only. It reaches the processor through melody(), setMelody(), the phrase files,
// the published playback status and the transport requests, never through the processor's
// phrase directly.
#pragma once

#include "EditorImage.h"
#include "EditorLayout.h"
#include "Look.h"
#include "Melody.h"
#include "PianoRoll.h"
#include "Plugin.h"
#include "RefreshPoll.h"
#include "SeedField.h"
#include "WorkingPhrase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TavroEditor : public juce::AudioProcessorEditor,
                    private EditorImage::Owner,
                    private PianoRoll::Host
{
public:
    // A text button that reports the start of a drag gesture, once per press.
    class DragButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        ~DragButton() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

        std::function<void()> onDragStart;
        bool dragStarted = false;
    };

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
    static constexpr int designWidth = editorLayout::canvasWidth;
    static constexpr int designHeight = editorLayout::canvasHeight;

    static juce::Rectangle<int> designArea (editorLayout::Box box) { return { box.x, box.y, box.width, box.height }; }

    void setViewScale (float scale);
    void fitScreen (bool neverGrow);
    void sync();
    void showStatus (const juce::String& text);

    // The phrase being edited, its histories and the selected step, as the editor shows them.
    const WorkingPhrase& editing() const noexcept { return workingPhrase; }

    // Editing commands, carried out by workingPhrase (which also commits them to the processor)
    // and then shown.
    using Transform = WorkingPhrase::Transform;
    void checkpoint();
    void settingsChanged();
    void transform (Transform mode);
    void history (bool redo);

    // The dialog runs asynchronously and hands its result to completeFileAction; an empty file
    // means it was cancelled.
    enum class FileAction
    {
        saveMidi,
        savePhrase,
        openPhrase
    };
    void fileAction (FileAction);
    void completeFileAction (FileAction, const juce::File& chosen);

    // Playback tempo written into exported MIDI files: rounded and kept within the tempo range.
    static int exportTempo (double playbackTempo);

    TavroProcessor& audioProcessor;
    TavroLook look;
    // Asks the display server where the pointer is several times a second, so it exists only
    // while the pointer is over the editor.
    std::optional<juce::TooltipWindow> tooltips;
    std::vector<juce::Component*> scaledComponents;
    float viewScale = 1.0f;
    juce::AffineTransform viewTransform;

private:
    // Before the controls, whose callbacks reach it, so that it outlives them.
    WorkingPhrase workingPhrase;
    PianoRoll pianoRoll { workingPhrase, *this };

public:
    std::array<juce::ComboBox, 8> settingBoxes;
    std::array<juce::Label, 15> settingLabels;
    std::array<juce::Slider, 6> settingSliders;
    juce::ComboBox startBox, toneBox, sizeBox, inputBox;
    juce::ToggleButton followToggle { "SYNC TO DAW" }, monitorToggle { "MONITOR SOUND" };
    juce::TextButton playButton { "PLAY" }, generateButton { "GENERATE" }, variationButton { "VARIATION" },
        undoButton { "UNDO" }, redoButton { "REDO" }, reverseButton { "REVERSE" }, rotateButton { "ROTATE" },
        degreeUpButton { "+ DEGREE" }, degreeDownButton { "- DEGREE" }, saveMidiButton { "SAVE MIDI" },
        savePhraseButton { "SAVE PHRASE" }, openPhraseButton { "OPEN PHRASE" };
    DragButton dragButton { "DRAG MIDI" };
    SeedField seedEditor;
    juce::Label statusLine, stepInfo, hintLine, transportState;
    juce::Slider levelSlider;
    std::array<juce::ToggleButton, 4> stepToggles;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> followAttachment, monitorAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> toneAttachment, inputAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> levelAttachment;
    std::unique_ptr<juce::FileChooser> chooser;
    bool syncing = false;
    bool ready = false;
    double statusUntil = 0.0;

private:
    void addScaled (juce::Component&);
    void addSettingControls();
    void addCommandButtons();
    void addParameterControls();
    void attachParameters();
    void addStepControls();
    void addReadouts();
    void layOut();
    void showScaleInSizeBox();
    void displaySizeChosen();

    void playClicked();
    void startingPointChosen();
    void generatePhrase (bool variation);
    void takeTypedSeed();
    void stepFlagClicked (WorkingPhrase::StepFlag);
    void showCommitted();
    void showRefusal (WorkingPhrase::Refusal);
    void adoptOutsideChange();
    void showTransport();
    // What the tempo line shows. Its text is built only when one of these changed: formatting it
    // on every tick was most of what an idle tick cost.
    struct TempoLine
    {
        double tempo = 0.0;
        bool following = false;
        int bars = 0;
        int inputKey = 0;
        int inputShift = 0;
        bool degrees = false;

        bool operator== (const TempoLine& o) const noexcept
        {
            return tempo == o.tempo && following == o.following && bars == o.bars && inputKey == o.inputKey
                && inputShift == o.inputShift && degrees == o.degrees;
        }
    };
    TempoLine currentTempoLine() const;
    void showTempoLine();
    static juce::String inputShiftText (const TempoLine&);

    void paintBackground (juce::Graphics&) const;
    void paintPanelShapes (juce::Graphics&) const;
    void paintHeader (juce::Graphics&) const;
    void paintCaptions (juce::Graphics&) const;
    void paintFooter (juce::Graphics&) const;

    // Writes the working phrase to a new temporary MIDI file and offers it to the desktop.
    void startMidiDrag();
    bool openPhrase (const juce::File&);
    vn::Melody melodyForExport() const;

    juce::Component& component() override { return *this; }
    void paintIntoImage (juce::Graphics&) override;
    void paintOverImage (juce::Graphics&) override;

    void rollCommitted() override { showCommitted(); }
    void repaintWindow (juce::Rectangle<int> pixels, bool imageUnchanged) override;
    bool paintingIntoImage() const override { return paintingImage; }

    EditorImage* image = nullptr; // owned by the component
    bool paintingImage = false;   // the play head is drawn over the image, not into it

    std::optional<TempoLine> tempoLineShown; // none while a message holds the status line

    // Creates the tooltip window while the pointer is over the editor or any of its controls.
    struct PointerWatch final : juce::MouseListener
    {
        explicit PointerWatch (TavroEditor& e) : editor (e) {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        TavroEditor& editor;
    };
    PointerWatch pointerWatch { *this };

    // Last, so that it is gone before anything it polls.
    RefreshPoll statusPoll { *this, tickMilliseconds, [this] { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavroEditor)
};

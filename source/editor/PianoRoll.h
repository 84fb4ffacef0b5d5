// The piano roll of the working phrase: its rows and steps, the selected step, the play head,
// and the mouse edits that become the working phrase's commands.
//
// Its bounds are the whole design canvas at the canvas origin, under the same view transform as
// the editor's own painting, so that it draws with exactly the transform the editor would: a
// smaller box at another origin would place antialiased edges a little differently. Only the
// roll itself takes the mouse.
//
// Message thread only.
#pragma once

#include "EditorLayout.h"
#include "Melody.h"
#include "WorkingPhrase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace tavro
{

class PianoRoll final : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    // What the roll asks of the window that holds it.
    struct Host
    {
        virtual ~Host() = default;
        // A mouse edit committed a command: show the phrase as it now is.
        virtual void rollCommitted() = 0;
        // Window pixels to show again. `imageUnchanged`: nothing under them changed in the kept
        // image, only what is drawn over it (the play head).
        virtual void repaintWindow (juce::Rectangle<int> pixels, bool imageUnchanged) = 0;
        // Whether the paint in progress goes into the kept image, which never holds the play head.
        virtual bool paintingIntoImage() const = 0;
    };

    PianoRoll (WorkingPhrase&, Host&);

    // A roll position in steps and degrees.
    struct Cell
    {
        int step = 0;
        int degree = 0;
    };
    // The cell under a point of the design canvas, rounded to whole design units.
    std::optional<Cell> cellAt (juce::Point<float> design) const;

    // Repaints the roll section when the phrase or the selected step changed since it was last
    // shown; nothing otherwise.
    void showChanges();
    // Moves the play head to the playback position in the phrase, in quarter notes; negative
    // while stopped. Only the window pixels of its old and new place are shown again.
    void showPlayHead (double phrasePosition);
    // Draws the play head under the view transform.
    void paintPlayHead (juce::Graphics&) const;

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void edit (const juce::MouseEvent&, bool isDown);
    void paintRows (juce::Graphics&) const;
    void paintSteps (juce::Graphics&) const;
    void paintStep (juce::Graphics&, int step, float rowHeight, float columnWidth) const;
    void repaintPlayHeadMove (std::optional<int> from, std::optional<int> to);
    juce::Rectangle<int> windowPixels (juce::Rectangle<float> design) const;
    bool looksDifferent() const;

    WorkingPhrase& phrase;
    Host& host;

    // What the last repaint requests were for. The play head is drawn where the last tick saw
    // it, not where the audio thread is now, so that a paint never draws it outside the pixels
    // that tick asked the window to repaint.
    std::optional<int> playHeadX; // design x; none while stopped
    vn::Melody shown;
    int selectionShown = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRoll)
};

} // namespace tavro

// A button of the bank: a pattern or a chain entry. Besides its caption it shows whether what it
// names is empty, whether it is the one being edited (its toggle state), and whether it plays or
// waits to play from the next bar line, as a mark in its corner. A right-click asks for its menu
// instead of pressing it. Message thread only.
#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavro
{

class BankButton final : public juce::TextButton
{
public:
    enum class Mark
    {
        none,
        playing, // a filled dot
        waiting  // a ring: a switch to it waits for the next bar line
    };

    BankButton()
    {
        setWantsKeyboardFocus (true);
        setColour (juce::TextButton::buttonOnColourId, palette::accent);
        setColour (juce::TextButton::textColourOnId, palette::bg);
    }

    // Called for a right-click (or the platform's pop-up menu click) in place of a press.
    std::function<void()> onMenu;

    void setMark (Mark newMark)
    {
        if (newMark != shownMark)
        {
            shownMark = newMark;
            repaint();
        }
    }
    Mark mark() const noexcept { return shownMark; }

    // An empty pattern's button is drawn dimmed; it still takes clicks.
    void setEmpty (bool isEmpty)
    {
        if (isEmpty == empty)
            return;
        empty = isEmpty;
        setColour (juce::TextButton::buttonColourId, empty ? palette::fieldBody : palette::buttonBody);
        setColour (juce::TextButton::textColourOffId, empty ? palette::secondaryText.withAlpha (0.6f) : palette::ink);
    }
    bool isEmpty() const noexcept { return empty; }

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (event.mods.isPopupMenu() && onMenu)
        {
            onMenu();
            return;
        }
        juce::TextButton::mouseDown (event);
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        juce::TextButton::paintButton (g, highlighted, down);
        if (shownMark == Mark::none)
            return;

        constexpr float diameter = 7.0f;
        const juce::Rectangle<float> dot (getWidth() - diameter - 4.0f, 4.0f, diameter, diameter);
        g.setColour (getToggleState() ? palette::bg : palette::accent);
        if (shownMark == Mark::playing)
            g.fillEllipse (dot);
        else
            g.drawEllipse (dot.reduced (0.75f), 1.5f);
    }

private:
    Mark shownMark = Mark::none;
    bool empty = false;
};

} // namespace tavro

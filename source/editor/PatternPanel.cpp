#include "PatternPanel.h"

namespace tavro
{

PatternPanel::PatternPanel (TavroProcessor& owner, WorkingPhrase& workingPhrase, PanelHost& window, juce::LookAndFeel& look)
    : EditorPanel ("Patterns", look), processor (owner), phrase (workingPhrase), host (window)
{
    // In the panel before they are styled: some controls take colours from the look then.
    place ("patternButtons", { &buttons[0], &buttons[1], &buttons[2], &buttons[3], &buttons[4], &buttons[5], &buttons[6],
                               &buttons[7] });

    for (int pattern = 0; pattern < vn::patternCount; ++pattern)
    {
        auto& button = buttons[(size_t) pattern];
        const juce::String name (vn::patternNames[(size_t) pattern]);
        button.setButtonText (name);
        button.setName ("Pattern " + name);
        button.setTooltip ("Edit this pattern and play it from the next bar. An empty pattern starts as a copy of the "
                           "one you are editing. Right-click to copy, paste or clear it.");
        button.onClick = [this, pattern] { patternClicked (pattern); };
        button.onMenu = [this, pattern]
        {
            menuFor (pattern).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (buttons[(size_t) pattern]),
                                             [panel = juce::Component::SafePointer<PatternPanel> (this), pattern] (int item)
                                             {
                                                 if (panel != nullptr)
                                                     panel->menuItemChosen (pattern, item);
                                             });
        };
    }
}

void PatternPanel::show()
{
    const auto& bank = phrase.bank();
    for (int pattern = 0; pattern < vn::patternCount; ++pattern)
    {
        auto& button = buttons[(size_t) pattern];
        button.setEmpty (! bank.isFilled (pattern));
        button.setToggleState (pattern == bank.selected, juce::dontSendNotification);
    }
}

// The pattern that plays is marked while stopped too, as the one PLAY starts with, so that
// starting and stopping changes nothing in the row.
void PatternPanel::tick (const PlaybackStatus& status)
{
    for (int pattern = 0; pattern < vn::patternCount; ++pattern)
    {
        using Mark = BankButton::Mark;
        const auto mark = pattern == status.pendingPattern ? Mark::waiting
                        : pattern == status.playingPattern ? Mark::playing
                                                           : Mark::none;
        buttons[(size_t) pattern].setMark (mark);
    }
}

void PatternPanel::patternClicked (int pattern)
{
    phrase.selectPattern (pattern);
    choosePatternToPlay (pattern);
    host.committed();
}

// As a host's automation would: the audio side switches at the next bar line, or at once while
// stopped, and a host that records automation records the click. The request covers a parameter
// that holds the pattern already while a program change chose another.
void PatternPanel::choosePatternToPlay (int pattern)
{
    auto* parameter = processor.state.getParameter (parameters::pattern.id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) pattern));
    parameter->endChangeGesture();
    processor.requestPattern (pattern);
}

juce::PopupMenu PatternPanel::menuFor (int pattern) const
{
    juce::PopupMenu menu;
    menu.addItem (copyItem, "Copy", phrase.bank().isFilled (pattern));
    menu.addItem (pasteItem, "Paste", phrase.hasCopiedPattern());
    menu.addItem (clearItem, "Clear", phrase.canClearPattern (pattern));
    return menu;
}

void PatternPanel::menuItemChosen (int pattern, int item)
{
    switch (item)
    {
        case copyItem:
            if (phrase.copyPattern (pattern))
                host.showStatus ("Pattern " + juce::String (vn::patternNames[(size_t) pattern]) + " copied");
            return;
        case pasteItem:
            if (phrase.pastePattern (pattern))
                host.committed();
            return;
        case clearItem:
            if (phrase.clearPattern (pattern))
                host.committed();
            return;
        default: return; // dismissed
    }
}

} // namespace tavro

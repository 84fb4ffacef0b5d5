// A choice list that does not take back keyboard focus that a press elsewhere gave away.
//
// On X11 the window loses its input focus to a choice list's pop-up menu, and a click on one of
// the menu's items leaves no window with it. The next press in the window, on GENERATE say,
// focuses that button; but when the window then gets its input focus back, the framework hands
// the keyboard focus to the control that held it when the window lost it, which is the list,
// and the arrow keys meant for the phrase change the setting instead. So the window remembers
// the command button or roll that was used last, and a list handed the focus back that way
// passes it on to that control.
//
// Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavro
{

// What the window that holds the lists remembers.
struct ControlUsedLast
{
    virtual ~ControlUsedLast() = default;
    // The command button or roll pressed since a choice list last took the focus from the user;
    // none if there was none, or it is gone.
    virtual juce::Component* controlUsedLast() = 0;
    virtual void forgetControlUsed() = 0;
};

class ChoiceBox final : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    // Runs as the list is about to open, by the pointer or the keys, so that it can bring its
    // items up to date.
    std::function<void()> beforePopup;

    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        juce::ComboBox::showPopup();
    }

    void focusGained (FocusChangeType cause) override
    {
        if (auto* window = findParentComponentOfClass<ControlUsedLast>())
        {
            // A click or Tab brings the focus here on purpose; only the window's own hand-back
            // comes "directly".
            if (auto* used = window->controlUsedLast(); cause == focusChangedDirectly && used != nullptr && used != this
                                                        && used->isShowing())
            {
                used->grabKeyboardFocus();
                return;
            }
            window->forgetControlUsed();
        }
        juce::ComboBox::focusGained (cause);
    }
};

} // namespace tavro

// A text button that reports the start of a drag gesture, once per press. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavro
{

class DragButton final : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void mouseDown (const juce::MouseEvent& event) override
    {
        dragStarted = false;
        juce::TextButton::mouseDown (event);
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        juce::TextButton::mouseDrag (event);

        if (! dragStarted && event.getDistanceFromDragStart() >= 6)
        {
            dragStarted = true;
            if (onDragStart)
                onDragStart();
        }
    }

    std::function<void()> onDragStart;

private:
    bool dragStarted = false;
};

} // namespace tavro

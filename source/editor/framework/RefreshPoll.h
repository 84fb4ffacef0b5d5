// Calls a poll about every `periodMilliseconds`. While the component is in a window, the poll
// rides on the window's refresh callbacks, so that the message thread wakes once per refresh for
// the window and the poll together instead of also for a timer of the poll's own; while no window
// refreshes the component (before it is shown, or once taken out of its window) a timer keeps the
// poll going until the next refresh comes.
//
// Message thread only.
#pragma once

#include "FrameworkVersion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavro
{

class RefreshPoll final : private juce::Timer,
                          private juce::ComponentListener
{
public:
    RefreshPoll (juce::Component& component, int periodMilliseconds, std::function<void()> poll);
    ~RefreshPoll() override;

private:
    void timerCallback() override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void refreshed();
    void pollNow();

    juce::Component& watched;
    const int period;
    const std::function<void()> poll;
    double lastPoll = 0.0; // millisecond counter
    juce::VBlankAttachment refreshes;
};

} // namespace tavro

#include "RefreshPoll.h"

namespace tavro
{

RefreshPoll::RefreshPoll (juce::Component& component, int periodMilliseconds, std::function<void()> pollToCall)
    : watched (component),
      period (periodMilliseconds),
      poll (std::move (pollToCall)),
      refreshes (&component, [this] { refreshed(); })
{
    watched.addComponentListener (this);
    startTimer (period);
}

RefreshPoll::~RefreshPoll()
{
    watched.removeComponentListener (this);
}

void RefreshPoll::timerCallback()
{
    pollNow();
}

// A new or lost window: the timer polls until a refresh shows that a window refreshes the
// component again.
void RefreshPoll::componentParentHierarchyChanged (juce::Component&)
{
    startTimer (period);
}

// Refreshes come at the display's rate; the first one close enough to the poll's time polls.
void RefreshPoll::refreshed()
{
    stopTimer();
    constexpr double refreshJitter = 5.0;
    if (juce::Time::getMillisecondCounterHiRes() - lastPoll >= period - refreshJitter)
        pollNow();
}

void RefreshPoll::pollNow()
{
    lastPoll = juce::Time::getMillisecondCounterHiRes();
    poll();
}

} // namespace tavro

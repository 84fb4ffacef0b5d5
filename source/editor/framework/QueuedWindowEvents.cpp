#include "QueuedWindowEvents.h"

// The framework's X connection and its symbols, which it declares only on request.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD

namespace juce
{
// The framework's hidden window; the framework drops events sent to it unless they are clipboard requests.
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace tavro
{

void handOverQueuedWindowEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (x->xEventsQueued (display, QueuedAlready) == 0)
        return;

    // Sent with no event mask, the event goes to the client that made the window: the framework.
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.format = 8;
    x->xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x->xFlush (display);
}

} // namespace tavro

#else

namespace tavro
{

void handOverQueuedWindowEvents() {}

} // namespace tavro

#endif

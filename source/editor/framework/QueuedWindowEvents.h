// Window events that reached the app but wait unhandled. The framework handles its X connection's
// events when the connection has something to read; but Xlib also reads events while it waits for
// the answer to a request, and keeps them in its own queue, where the framework leaves them until
// the server next sends something. The events of the window's opening (its exposure among them)
// wait that way until the pointer next moves over the window, which then has the whole window
// painted and sent to the X server again although nothing in it changed.
//
// Message thread only.
#pragma once

#include "FrameworkVersion.h"

namespace tavro
{

// When events wait in the queue, has the server send the framework an event that it drops, so that
// the framework reads and handles everything queued before it. Cheap when nothing waits.
void handOverQueuedWindowEvents();

} // namespace tavro

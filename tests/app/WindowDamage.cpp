// Counts what a window pushes to the X server, through the X Damage extension: every area the
// window's pixels were drawn to, whether or not the drawing changed them.
//
// Usage: tavro_window_damage <window id> <quiet ms> <count ms> [<pointer x> <pointer y>]
// Subscribes to the window's damage and waits until the window has drawn nothing for <quiet ms>
// (giving up after 60 s), then rests the pointer at the given screen point, if any, and counts
// damage for <count ms>. Prints each damaged area and the total, in pixels and in windows.
// Exit status: 0 when nothing was drawn while counting, 1 when something was, 2 when the window
// never went quiet or the display has no Damage extension.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <poll.h>

namespace
{

using Clock = std::chrono::steady_clock;

struct Counter
{
    Display* display;
    int damageNotify;
    long events = 0;
    long long pixels = 0;
    bool printing = false;

    // Takes every event that has arrived; true when any of them reported damage.
    bool takeEvents()
    {
        bool damaged = false;
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type != damageNotify)
                continue;

            const auto& area = reinterpret_cast<const XDamageNotifyEvent&> (event).area;
            damaged = true;
            ++events;
            pixels += (long long) area.width * area.height;
            if (printing)
                std::printf ("damage %d,%d %dx%d\n", area.x, area.y, area.width, area.height);
        }
        return damaged;
    }

    void waitForEvents (Clock::time_point until) const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        poll (&connection, 1, (int) left);
    }
};

} // namespace

int main (int argc, char** argv)
{
    if (argc != 4 && argc != 6)
    {
        std::fprintf (stderr, "usage: %s <window id> <quiet ms> <count ms> [<pointer x> <pointer y>]\n", argv[0]);
        return 2;
    }

    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    const std::chrono::milliseconds quiet { std::atol (argv[2]) };
    const std::chrono::milliseconds counting { std::atol (argv[3]) };

    Display* display = XOpenDisplay (nullptr);
    int eventBase = 0;
    int errorBase = 0;
    if (display == nullptr || ! XDamageQueryExtension (display, &eventBase, &errorBase))
    {
        std::fprintf (stderr, "no display with the X Damage extension\n");
        return 2;
    }

    Counter counter { display, eventBase + XDamageNotify };
    XDamageCreate (display, window, XDamageReportRawRectangles);
    XSync (display, False);

    // The server reports the whole window once when the subscription starts; that report and
    // whatever the window draws until it has been quiet for a while are not counted.
    const auto giveUp = Clock::now() + std::chrono::seconds (60);
    auto quietUntil = Clock::now() + quiet;
    while (Clock::now() < quietUntil)
    {
        if (Clock::now() > giveUp)
        {
            std::fprintf (stderr, "the window never stopped drawing for %ld ms\n", (long) quiet.count());
            return 2;
        }
        counter.waitForEvents (quietUntil);
        if (counter.takeEvents())
            quietUntil = Clock::now() + quiet;
    }

    if (argc == 6)
    {
        XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, std::atoi (argv[4]), std::atoi (argv[5]));
        XSync (display, False);
    }

    counter.events = 0;
    counter.pixels = 0;
    counter.printing = true;
    const auto end = Clock::now() + counting;
    while (Clock::now() < end)
    {
        counter.waitForEvents (end);
        counter.takeEvents();
    }

    XWindowAttributes attributes;
    XGetWindowAttributes (display, window, &attributes);
    std::printf ("%ld damage events, %lld pixels, %.3f windows of %dx%d in %.1f s\n", counter.events, counter.pixels,
                 (double) counter.pixels / ((double) attributes.width * attributes.height), attributes.width,
                 attributes.height, (double) counting.count() / 1000.0);
    XCloseDisplay (display);
    return counter.events == 0 ? 0 : 1;
}

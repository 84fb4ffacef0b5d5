// Lets a test process open real windows on a bare X server (Xvfb without a window manager).
//
// When the framework makes a window it sets and reads the window-manager properties
// "WM_PROTOCOLS" and "WM_STATE" through atoms it only looks up, never creates. On a bare server
// nobody has created them, so the framework names atom 0 and the server answers with BadAtom. A
// stand-alone application installs an X error handler that ignores this; any other process keeps
// Xlib's default handler, which ends the process. Creating the two atoms first, as every desktop
// session does, keeps window creation free of errors.
//
// Several test processes share one display, and the framework asks the server about windows it
// did not make (the one holding the input focus, for example), which another process may destroy
// at that moment. A plug-in host keeps going on such a BadWindow; Xlib's default handler ends the
// process, so the tests install a handler that ignores protocol errors, as hosts do.
//
// Construct one before the framework opens its own display connection (before
// juce::ScopedJuceInitialiser_GUI) and keep it until after that connection is closed: the server
// forgets its atoms whenever its last client disconnects. Xlib is reached through the library the
// framework itself loads at run time, so the tests need no X link dependency. Test thread only.
#pragma once

#include <dlfcn.h>

class DesktopAtoms
{
public:
    DesktopAtoms()
    {
        auto* library = xlib();
        if (library == nullptr)
            return;

        const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        const auto internAtoms = reinterpret_cast<InternAtoms> (dlsym (library, "XInternAtoms"));
        const auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (library, "XSetErrorHandler"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
        if (openDisplay == nullptr || internAtoms == nullptr || closeDisplay == nullptr
            || setErrorHandler == nullptr)
            return;

        setErrorHandler (ignoreProtocolError);

        display = openDisplay (nullptr);
        if (display == nullptr)
            return;

        char protocols[] = "WM_PROTOCOLS";
        char state[] = "WM_STATE";
        char* names[] { protocols, state };
        unsigned long atoms[2] {};
        internAtoms (display, names, 2, 0 /* create missing atoms */, atoms);
    }

    ~DesktopAtoms()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    DesktopAtoms (const DesktopAtoms&) = delete;
    DesktopAtoms& operator= (const DesktopAtoms&) = delete;

private:
    struct Display;
    using OpenDisplay = Display* (*) (const char*);
    using InternAtoms = int (*) (Display*, char**, int, int, unsigned long*);
    using CloseDisplay = int (*) (Display*);
    using ErrorHandler = int (*) (Display*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    static int ignoreProtocolError (Display*, void*) { return 0; }

    // Xlib keeps process-wide caches in its globals. Held open here, it stays loaded when the
    // framework closes its own handle at shutdown, so those caches never turn into leaks.
    static void* xlib()
    {
        static void* const library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        return library;
    }

    Display* display = nullptr;
    CloseDisplay closeDisplay = nullptr;
};

#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tavro
{

namespace
{

constexpr std::array<int, 3> quitSignals { SIGTERM, SIGHUP, SIGINT };

// What the handler writes to. Set before the handler is installed and cleared only after it is
// removed, so the handler never sees it change.
int requestWriteEnd = -1;

std::array<struct sigaction, quitSignals.size()> previousActions {};

extern "C" void requestQuit (int)
{
    // Writing to a pipe is safe in a signal handler; the interrupted code's errno is kept.
    const auto interruptedErrno = errno;
    const char request = 1;
    [[maybe_unused]] const auto written = ::write (requestWriteEnd, &request, 1);
    errno = interruptedErrno;
}

} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuit) : onQuitRequested (std::move (onQuit))
{
    jassert (requestWriteEnd < 0);

    int ends[2];
    if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    requestWriteEnd = ends[1];
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { takeRequests(); });

    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset (&action.sa_mask);
    action.sa_flags = static_cast<int> (SA_RESTART | SA_RESETHAND);
    for (size_t i = 0; i < quitSignals.size(); ++i)
    {
        // A signal ignored from the start stays ignored: that is how nohup keeps the app running
        // after its terminal closes.
        sigaction (quitSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN)
            sigaction (quitSignals[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    close (requestWriteEnd);
    close (readEnd);
    requestWriteEnd = -1;
}

void QuitSignals::takeRequests()
{
    char requests[16];
    while (read (readEnd, requests, sizeof (requests)) > 0)
    {
    }
    onQuitRequested();
}

} // namespace tavro

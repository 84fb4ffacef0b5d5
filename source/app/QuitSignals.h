// The signals by which the system and the terminal ask the app to end: SIGTERM at logout and
// shutdown, SIGHUP when the terminal it runs in closes, SIGINT for Ctrl+C. Each one becomes a
// request to quit on the message thread, which ends the app the way its close button does, with
// the last edit saved. The handler only writes a byte to a pipe, which is all that a signal
// handler may safely do; the message loop watches the pipe's other end. A second signal of the
// same kind, as when a quit does not end, takes its default action and ends the app at once. A
// signal ignored when the app started (as nohup ignores SIGHUP) stays ignored.
//
// Threads: made and destroyed on the message thread, which alone runs `onQuitRequested`. At most
// one exists at a time.
#pragma once

#include <functional>

namespace tavro
{

class QuitSignals
{
public:
    // Without a pipe the signals keep the actions they had.
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    void takeRequests();

    std::function<void()> onQuitRequested;
    int readEnd = -1;
};

} // namespace tavro

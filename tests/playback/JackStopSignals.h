// The start and stop of the small JACK clients that the end-to-end scripts run until they send
// SIGINT or SIGTERM: the client is opened with those signals blocked, so that JACK's threads
// inherit the mask and the signals reach the main thread only; once the client is active, the
// main thread takes them and ends its loop on `stopRequested`.
#pragma once

#include <jack/jack.h>

#include <csignal>
#include <cstdio>

#include <pthread.h>

namespace jackStop
{
inline volatile std::sig_atomic_t stopRequested = 0;

inline sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGINT);
    sigaddset (&signals, SIGTERM);
    return signals;
}

// The client, or nullptr (with a message) when no JACK server runs.
inline jack_client_t* openClient (const char* name)
{
    const auto signals = stopSignals();
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);
    auto* client = jack_client_open (name, JackNoStartServer, nullptr);
    if (client == nullptr)
        std::fprintf (stderr, "no JACK server\n");
    return client;
}

// After the client is active: the stop signals set stopRequested from now on.
inline void takeStopSignals()
{
    std::signal (SIGINT, [] (int) { stopRequested = 1; });
    std::signal (SIGTERM, [] (int) { stopRequested = 1; });
    const auto signals = stopSignals();
    pthread_sigmask (SIG_UNBLOCK, &signals, nullptr);
}
} // namespace jackStop

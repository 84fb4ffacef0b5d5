// Ends the test process with a message when what it guards has not finished by a generous
// deadline: a plug-in that loops forever fails its test instead of stalling the suite.
// Made and destroyed on the test's thread; its own thread only waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class Watchdog
{
public:
    Watchdog (std::string whatIn, std::chrono::seconds deadline)
        : what (std::move (whatIn)),
          guard ([this, deadline]
                 {
                     std::unique_lock<std::mutex> lock (mutex);
                     if (! finished.wait_for (lock, deadline, [this] { return done; }))
                     {
                         std::fprintf (stderr, "FAILED: %s did not finish within %lld s\n", what.c_str(),
                                       (long long) deadline.count());
                         std::fflush (stderr);
                         std::_Exit (EXIT_FAILURE);
                     }
                 })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_one();
        guard.join();
    }

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

private:
    const std::string what;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread guard;
};

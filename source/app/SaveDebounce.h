// When changed settings are written: once they have been left alone for a second, so that a
// burst of edits costs one write, yet no later than two seconds after the first unsaved change,
// so that a crash in the middle of continuous editing loses little. Never while a gesture (a
// drag in the editor) is under way: a half-made edit is not worth a write, and the write would
// come in the middle of the drag.
//
// Threads: one thread (the app's message thread); times in milliseconds of one clock.
#pragma once

#include <optional>

namespace tavro
{

class SaveDebounce
{
public:
    static constexpr double quietMilliseconds = 1000.0;
    static constexpr double longestWaitMilliseconds = 2000.0;

    void changed (double now) noexcept
    {
        if (! firstChange)
            firstChange = now;
        lastChange = now;
    }

    bool due (double now, bool gestureUnderWay) const noexcept
    {
        return firstChange && ! gestureUnderWay
            && (now - lastChange >= quietMilliseconds || now - *firstChange >= longestWaitMilliseconds);
    }

    // After a write, whatever its outcome: the next change starts the wait again.
    void written() noexcept { firstChange.reset(); }

private:
    std::optional<double> firstChange;
    double lastChange = 0.0;
};

} // namespace tavro

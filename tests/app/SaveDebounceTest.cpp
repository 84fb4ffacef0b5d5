// When the stand-alone app writes changed settings: a second after the last change, at the
// latest two seconds after the first, never during a gesture.
#include "SaveDebounce.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A case replays change times in milliseconds, then asks due() at `now` while a gesture is or
// isn't in progress.
struct Timeline
{
    const char* name;
    std::vector<double> changes;
    double now;
    bool gesture;
    bool due;
};

TEST (SaveDebounce, WritesAfterAQuietSecondOrTwoSecondsOfEditsButNeverDuringAGesture)
{
    // "A burst that went on": the last change was 600 ms ago and the first 1200 ms ago, so neither
    // limit has passed. "Continuous edits": the last change was only 500 ms ago, but the first was
    // 2000 ms ago, so the two-second limit makes it due.
    const std::vector<Timeline> cases {
        { "nothing changed", {}, 10000.0, false, false },
        { "changed just now", { 1000.0 }, 1500.0, false, false },
        { "a quiet second", { 1000.0 }, 2000.0, false, true },
        { "a quiet second during a drag", { 1000.0 }, 2000.0, true, false },
        { "a burst that went on", { 1000.0, 1600.0 }, 2200.0, false, false },
        { "a burst, then a quiet second", { 1000.0, 1600.0 }, 2600.0, false, true },
        { "continuous edits", { 1000.0, 1500.0, 2000.0, 2500.0 }, 3000.0, false, true },
        { "continuous edits during a drag", { 1000.0, 1500.0, 2000.0, 2500.0 }, 3000.0, true, false },
    };

    for (const auto& timeline : cases)
    {
        SCOPED_TRACE (timeline.name);
        // A fresh debounce for each case, so no case's changes carry into the next.
        tavro::SaveDebounce debounce;
        for (const auto change : timeline.changes)
            debounce.changed (change);
        EXPECT_EQ (debounce.due (timeline.now, timeline.gesture), timeline.due);
    }
}

TEST (SaveDebounce, AWriteStartsTheWaitAfresh)
{
    tavro::SaveDebounce debounce;
    debounce.changed (1000.0);
    ASSERT_TRUE (debounce.due (2000.0, false));
    // After written(), with no new change, nothing is due, even three seconds later.
    debounce.written();
    EXPECT_FALSE (debounce.due (5000.0, false));

    // The next change is measured on its own: due 1000 ms after it at 6000, not at 5500.
    debounce.changed (5000.0);
    EXPECT_FALSE (debounce.due (5500.0, false));
    EXPECT_TRUE (debounce.due (6000.0, false));
}

} // namespace

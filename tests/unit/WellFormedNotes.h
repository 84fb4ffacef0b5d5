// The check every playback test makes of the notes a run sent: a note-off only for a sounding
// note, a note-on only for a silent one, and nothing left sounding at the end.
#pragma once

#include "PlaybackHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

inline ::testing::AssertionResult wellFormed (const std::vector<SentNote>& notes)
{
    std::map<int, bool> sounding;
    for (const auto& n : notes)
    {
        if (n.velocity == 0 && ! sounding[n.note])
            return ::testing::AssertionFailure() << "note-off for silent note " << n;
        if (n.velocity > 0 && sounding[n.note])
            return ::testing::AssertionFailure() << "note-on for sounding note " << n;
        sounding[n.note] = n.velocity > 0;
    }
    for (const auto& [note, on] : sounding)
        if (on)
            return ::testing::AssertionFailure() << "note " << note << " left sounding";
    return ::testing::AssertionSuccess();
}

// Shared by the persistence tests: valid phrases spread over every setting, a file size limit
// that makes writes stop short the way a full disk does, and a scratch folder.
#pragma once

#include "Melody.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

// A valid phrase drawn from `n`: every setting varies, hidden steps beyond the length hold an
// older generation, and some steps are locked. n = 0 gives the largest seed.
inline vn::Melody variedPhrase (int n)
{
    juce::Random random (n);
    vn::Melody m;
    m.key = random.nextInt (12);
    m.octave = random.nextInt (3);
    m.scale = random.nextInt (12);
    m.harmony = random.nextInt (8);
    m.progression = random.nextInt (5);
    m.style = random.nextInt (4);
    m.range = 1 + random.nextInt (3);
    m.density = 10 + random.nextInt (91);
    m.accents = random.nextInt (101);
    m.slides = random.nextInt (101);
    m.gate = 10 + random.nextInt (86);
    m.swing = random.nextInt (61);
    m.tempo = 40 + random.nextInt (201);
    m.length = 64;
    m.seed = 1 + (uint32_t) random.nextInt (1000000);
    m.generate (false);
    m.length = vn::lengthForId (1 + random.nextInt (3));
    vn::advanceSeed (m);
    m.generate (false);
    m.seed = n == 0 ? vn::largestSeed : (uint32_t) n;

    for (auto& step : m.steps)
        step.locked = random.nextInt (5) == 0;
    return m;
}

// While it lives, no file of this process may grow beyond `bytes`: a write across the limit
// stops short without an error, as on a full disk. Works the same for root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FileSizeLimit)
};

// A fresh folder for one test, removed with everything in it afterwards. Its name is random
// because tests run side by side in separate processes.
struct ScratchFolder : ::testing::Test
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tavro-persistence-" + juce::String::toHexString (juce::Random().nextInt64()));

    void SetUp() override
    {
        ASSERT_FALSE (folder.exists());
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    // Everything in the folder, so that a left-over temporary file shows.
    juce::StringArray contents() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // Writing over a directory that holds something (which no one can replace, root
    // included), into a missing folder, or past a full disk fails and leaves what was there.
    void expectFailedWritesLeaveWhatWasThere (const std::function<bool (const juce::File&)>& write, const juce::String& extension)
    {
        const auto existing = folder.getChildFile ("existing" + extension);
        ASSERT_TRUE (existing.replaceWithText ("old"));
        const auto occupied = folder.getChildFile ("occupied" + extension);
        ASSERT_TRUE (occupied.getChildFile ("inside").create());

        EXPECT_FALSE (write (occupied));
        EXPECT_TRUE (occupied.getChildFile ("inside").existsAsFile());
        EXPECT_FALSE (write (folder.getChildFile ("no such folder").getChildFile ("new" + extension)));
        {
            const FileSizeLimit limit (100);
            EXPECT_FALSE (write (existing));
        }
        EXPECT_EQ (existing.loadFileAsString(), "old");
        EXPECT_EQ (contents(), juce::StringArray (existing.getFileName(), occupied.getFileName()));
    }
};

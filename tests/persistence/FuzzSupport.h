// Shared by the libFuzzer targets: a check that stops the run (libFuzzer keeps the input),
// and one processor for the whole run, made on first use and never destroyed.
#pragma once

#include "Plugin.h"

#include <cstdio>
#include <cstdlib>

inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "check failed: %s\n", what);
        std::abort();
    }
}

inline TavroProcessor& fuzzedProcessor()
{
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new TavroProcessor();
    juce::ignoreUnused (gui);
    return *processor;
}

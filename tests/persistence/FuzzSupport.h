// Shared by the libFuzzer targets: a check that stops the run (libFuzzer keeps the input),
// and one processor for the whole run, made on first use and never destroyed.
#pragma once

#include "ProcessorAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The entry point that libFuzzer calls with each input.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "check failed: %s\n", what);
        std::abort();
    }
}

inline ReportingProcessor& fuzzedProcessor()
{
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new ReportingProcessor();
    juce::ignoreUnused (gui);
    return *processor;
}

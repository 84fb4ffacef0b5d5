// Shared by the libFuzzer targets of the processor's own files (phrases, banks): the input
// written to a scratch file and loaded; a refusal must change nothing, and what was accepted
// must be valid and come back equal when saved and loaded again.
#pragma once

#include "FuzzSupport.h"
#include "ProcessorSnapshot.h"

// What one kind of file needs: its extension, its load and save, and the live record it fills.
template <typename Record>
struct FuzzedFileKind
{
    const char* extension;
    bool (TavroProcessor::*load) (const juce::File&);
    bool (TavroProcessor::*save) (const juce::File&) const;
    Record (TavroProcessor::*live)() const;
};

// One file for the input and one for the saved record, removed when the run ends.
struct FuzzScratchFiles
{
    explicit FuzzScratchFiles (const char* extension)
        : input (juce::File::createTempFile (extension)), saved (juce::File::createTempFile (extension))
    {
    }

    ~FuzzScratchFiles()
    {
        input.deleteFile();
        saved.deleteFile();
    }

    juce::File input, saved;
};

template <typename Record>
int fuzzFileRoundTrip (const FuzzedFileKind<Record>& kind, const uint8_t* data, size_t size)
{
    auto& processor = fuzzedProcessor();
    static FuzzScratchFiles files (kind.extension);
    require (files.input.replaceWithData (data, size), "the scratch file cannot be written");

    const ProcessorSnapshot before (processor);
    if (! (processor.*kind.load) (files.input))
    {
        require (ProcessorSnapshot (processor) == before, "a refused file changed the processor");
        return 0;
    }

    const auto loaded = (processor.*kind.live)();
    require (loaded.valid(), "a loaded file holds an invalid record");
    require ((processor.*kind.save) (files.saved) && (processor.*kind.load) (files.saved),
             "a loaded file cannot be saved and loaded");
    require ((processor.*kind.live)() == loaded, "a loaded record changes when saved and loaded again");
    return 0;
}

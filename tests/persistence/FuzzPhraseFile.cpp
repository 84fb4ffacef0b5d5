// libFuzzer: arbitrary bytes as a phrase file given to loadPhrase. A refusal must change
// nothing; an accepted phrase must be valid and come back equal through savePhrase.
#include "FuzzSupport.h"
#include "ProcessorSnapshot.h"

namespace
{

// One file for the input and one for the saved phrase, removed when the run ends.
struct ScratchFiles
{
    juce::File input = juce::File::createTempFile (".tavro");
    juce::File saved = juce::File::createTempFile (".tavro");

    ~ScratchFiles()
    {
        input.deleteFile();
        saved.deleteFile();
    }
};

ScratchFiles& scratch()
{
    static ScratchFiles files;
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzedProcessor();
    auto& files = scratch();
    require (files.input.replaceWithData (data, size), "the scratch file cannot be written");

    const ProcessorSnapshot before (processor);
    if (! processor.loadPhrase (files.input))
    {
        require (ProcessorSnapshot (processor) == before, "a refused file changed the processor");
        return 0;
    }

    const auto loaded = processor.melody();
    require (loaded.valid(), "a loaded phrase is invalid");
    require (processor.savePhrase (files.saved) && processor.loadPhrase (files.saved), "a loaded phrase cannot be saved and loaded");
    require (processor.melody() == loaded, "a loaded phrase changes when saved and loaded again");
    return 0;
}

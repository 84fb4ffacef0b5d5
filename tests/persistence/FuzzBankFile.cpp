// libFuzzer: arbitrary bytes as a bank file given to loadBank, which reads them through the BANK
// tree reader that host states share. A refusal must change nothing; an accepted bank must be
// valid and come back equal through saveBank.
#include "FuzzSupport.h"
#include "ProcessorSnapshot.h"

namespace
{

// One file for the input and one for the saved bank, removed when the run ends.
struct ScratchFiles
{
    juce::File input = juce::File::createTempFile (".tavrobank");
    juce::File saved = juce::File::createTempFile (".tavrobank");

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
    if (! processor.loadBank (files.input))
    {
        require (ProcessorSnapshot (processor) == before, "a refused file changed the processor");
        return 0;
    }

    const auto loaded = processor.bank();
    require (loaded.valid(), "a loaded bank is invalid");
    require (processor.saveBank (files.saved) && processor.loadBank (files.saved), "a loaded bank cannot be saved and loaded");
    require (processor.bank() == loaded, "a loaded bank changes when saved and loaded again");
    return 0;
}

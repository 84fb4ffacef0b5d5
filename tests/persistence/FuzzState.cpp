// libFuzzer: arbitrary bytes given to setStateInformation as a host's saved state. A refusal
// must change nothing; an acceptance must leave a valid phrase and an editor size within its
// limits, and the state written next must restore to the very same processor.
#include "FuzzSupport.h"
#include "ProcessorSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = fuzzedProcessor();
    processor.transportRequest.store (TavroProcessor::TransportRequest::play);
    processor.playing.store (true);
    const ProcessorSnapshot before (processor);

    processor.setStateInformation (data, (int) size);
    const ProcessorSnapshot after (processor);
    if (after.transport == TavroProcessor::TransportRequest::play)
    {
        require (after == before, "a refused state changed the processor");
        return 0;
    }

    require (after.transport == TavroProcessor::TransportRequest::followHost && ! after.playing, "a restore left the transport");
    require (after.phrase.valid(), "a restored phrase is invalid");
    require (after.width >= 720 && after.width <= 1800 && after.height >= 624 && after.height <= 1560,
             "a restored editor size is out of its limits");

    juce::MemoryBlock written;
    processor.getStateInformation (written);
    processor.transportRequest.store (TavroProcessor::TransportRequest::play);
    processor.setStateInformation (written.getData(), (int) written.getSize());
    require (ProcessorSnapshot (processor) == after, "a restored state does not restore to itself");
    return 0;
}

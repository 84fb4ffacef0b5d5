// libFuzzer: arbitrary bytes given to setStateInformation as a host's saved state, and the same
// bytes as a state text the way the LV2 wrapper and the stand-alone app restore one: checked,
// decoded from the framework's base64, then restored. A refusal must change nothing; an
// acceptance must leave a valid phrase and an editor size within its limits, and the state
// written next must restore to the very same processor.
#include "FuzzSupport.h"
#include "MelodyTree.h"
#include "ProcessorSnapshot.h"

namespace
{

void restoreAndCheck (const void* data, size_t size)
{
    auto& processor = fuzzedProcessor();
    processor.requestTransport (TavroProcessor::TransportRequest::play);
    processor.report ([] (tavro::PlaybackStatus& s) { s.playing = true; });
    const ProcessorSnapshot before (processor);

    processor.setStateInformation (data, (int) size);
    const ProcessorSnapshot after (processor);
    if (after.transport == TavroProcessor::TransportRequest::play)
    {
        require (after == before, "a refused state changed the processor");
        return;
    }

    require (after.transport == TavroProcessor::TransportRequest::followHost && ! after.playing, "a restore left the transport");
    require (after.phrase.valid(), "a restored phrase is invalid");
    require (after.width >= 720 && after.width <= 1800 && after.height >= 624 && after.height <= 1560,
             "a restored editor size is out of its limits");

    juce::MemoryBlock written;
    processor.getStateInformation (written);
    processor.requestTransport (TavroProcessor::TransportRequest::play);
    processor.setStateInformation (written.getData(), (int) written.getSize());
    require (ProcessorSnapshot (processor) == after, "a restored state does not restore to itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    restoreAndCheck (data, size);

    const auto* text = reinterpret_cast<const char*> (data);
    if (vn::isSafeBase64Text (text, size))
    {
        juce::MemoryBlock block;
        block.fromBase64Encoding (juce::String (text, size));
        restoreAndCheck (block.getData(), block.getSize());
    }
    return 0;
}

// libFuzzer: arbitrary bytes as a phrase file given to loadPhrase. A refusal must change
// nothing; an accepted phrase must be valid and come back equal through savePhrase.
#include "FuzzFileRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const FuzzedFileKind<vn::Melody> phraseFiles { ".tavro", &TavroProcessor::loadPhrase,
                                                         &TavroProcessor::savePhrase, &TavroProcessor::melody };
    return fuzzFileRoundTrip (phraseFiles, data, size);
}

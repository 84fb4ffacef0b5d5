// libFuzzer: arbitrary bytes as a bank file given to loadBank, which reads them through the BANK
// tree reader that host states share. A refusal must change nothing; an accepted bank must be
// valid and come back equal through saveBank.
#include "FuzzFileRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const FuzzedFileKind<vn::PatternBank> bankFiles { ".tavrobank", &TavroProcessor::loadBank,
                                                            &TavroProcessor::saveBank, &TavroProcessor::bank };
    return fuzzFileRoundTrip (bankFiles, data, size);
}

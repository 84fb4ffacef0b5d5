// libFuzzer: arbitrary bytes as XML text, decoded and parsed the way a phrase file is, and
// the tree given to readMelody. A refusal must leave the record as it was; an accepted record must
// be valid and come back equal through its own tree.
#include "FuzzSupport.h"
#include "MelodyTree.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto xml = vn::parsePersistedXml (vn::persistedText (data, size));
    if (xml == nullptr)
        return 0;

    vn::Melody untouched;
    untouched.tempo = 99;
    untouched.steps[9].locked = true;

    auto out = untouched;
    if (! vn::readMelody (juce::ValueTree::fromXml (*xml), out))
    {
        require (out == untouched, "a refused tree changed the record");
        return 0;
    }

    require (out.valid(), "an accepted record is invalid");
    vn::Melody again;
    require (vn::readMelody (vn::melodyTree (out), again) && again == out, "an accepted record does not come back through its tree");
    return 0;
}

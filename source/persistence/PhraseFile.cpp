#include "PhraseFile.h"
#include "FileReplace.h"
#include "MelodyTree.h"

namespace
{

constexpr juce::int64 maxPhraseFileBytes = 65536;

// The file's text; empty when it is larger than a phrase file may be or not well-formed text.
// The size is taken twice: once before opening, and again by reading no more than one byte past
// the limit, because a file may grow in between and devices report no size at all.
juce::String phraseFileText (const juce::File& file)
{
    if (file.getSize() > maxPhraseFileBytes)
        return {};

    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk() || in.readIntoMemoryBlock (bytes, maxPhraseFileBytes + 1) > (size_t) maxPhraseFileBytes)
        return {};

    return vn::persistedText (bytes.getData(), bytes.getSize());
}

} // namespace

namespace vn
{

bool writePhraseFile (const juce::File& file, const Melody& phrase)
{
    const auto xml = melodyTree (phrase).createXml();
    return xml != nullptr
        && writeThroughTemporary (file, [&xml] (juce::OutputStream& out)
                                  {
                                      xml->writeTo (out);
                                      return true;
                                  });
}

std::optional<Melody> readPhraseFile (const juce::File& file)
{
    const auto xml = parsePersistedXml (phraseFileText (file));
    Melody loaded;
    if (xml == nullptr || ! readMelody (juce::ValueTree::fromXml (*xml), loaded))
        return {};
    return loaded;
}

} // namespace vn

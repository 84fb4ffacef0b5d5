#include "PhraseFile.h"
#include "BankTree.h"
#include "FileReplace.h"
#include "MelodyTree.h"
#include "StateFormat.h"

namespace
{

constexpr juce::int64 maxPhraseFileBytes = 65536;
// As large as a host state may be, which also holds a whole bank.
constexpr juce::int64 maxBankFileBytes = vn::maxStateBytes;

// The file's text; empty when it is larger than `maxBytes` or not well-formed text. The size is
// taken twice: once before opening, and again by reading no more than one byte past the limit,
// because a file may grow in between and devices report no size at all.
juce::String fileText (const juce::File& file, juce::int64 maxBytes)
{
    if (file.getSize() > maxBytes)
        return {};

    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk() || in.readIntoMemoryBlock (bytes, maxBytes + 1) > (size_t) maxBytes)
        return {};

    return vn::persistedText (bytes.getData(), bytes.getSize());
}

bool writeTree (const juce::File& file, const juce::ValueTree& tree)
{
    const auto xml = tree.createXml();
    return xml != nullptr
        && vn::writeThroughTemporary (file, [&xml] (juce::OutputStream& out)
                                      {
                                          xml->writeTo (out);
                                          return true;
                                      });
}

// The file's root element as a tree; invalid when the file is no readable persisted XML.
juce::ValueTree readTree (const juce::File& file, juce::int64 maxBytes)
{
    const auto xml = vn::parsePersistedXml (fileText (file, maxBytes));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

} // namespace

namespace vn
{

bool writePhraseFile (const juce::File& file, const Melody& phrase)
{
    return writeTree (file, melodyTree (phrase));
}

std::optional<Melody> readPhraseFile (const juce::File& file)
{
    Melody loaded;
    if (! readMelody (readTree (file, maxPhraseFileBytes), loaded))
        return {};
    return loaded;
}

bool writeBankFile (const juce::File& file, const PatternBank& bank)
{
    return writeTree (file, bankTree (bank));
}

std::optional<PatternBank> readBankFile (const juce::File& file)
{
    PatternBank loaded;
    if (! readBank (readTree (file, maxBankFileBytes), loaded))
        return {};
    return loaded;
}

} // namespace vn

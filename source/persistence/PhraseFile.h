// Phrase files, one phrase alone as MELODY XML, and bank files, the whole bank alone as BANK
// XML. Any non-audio thread.
#pragma once

#include "Melody.h"
#include "PatternBank.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vn
{

// Writes the file through a temporary beside it, so that a failed write leaves the old file.
bool writePhraseFile (const juce::File& file, const Melody& phrase);

// The phrase in the file, when the file is a phrase file no larger than one may be and the
// phrase is valid.
std::optional<Melody> readPhraseFile (const juce::File& file);

// The same for a whole bank.
bool writeBankFile (const juce::File& file, const PatternBank& bank);
std::optional<PatternBank> readBankFile (const juce::File& file);

} // namespace vn

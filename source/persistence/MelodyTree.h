// The MELODY value tree: the persisted form of a phrase, shared by the host state and the
// phrase files, and the strict reading of untrusted persisted text.
//
// Threads: everything here works on the caller's copies and keeps nothing, so any non-audio
// thread may call it.
#pragma once

#include "Melody.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace vn
{

// The tree of a phrase, written whether or not the phrase is valid.
juce::ValueTree melodyTree (const Melody& melody);

// Reads a tree written by melodyTree, typed or parsed back from XML. Anything else, or a
// phrase that fails valid(), gives false and leaves `out` as it was.
bool readMelody (const juce::ValueTree& tree, Melody& out);

// The value of `text` when it is written exactly as the framework writes that integer
// (digits without a leading zero, a lone zero, or digits after a minus) and lies from `low`
// to `high`. The bounds must lie within ten digits, which covers every 32-bit value and seed.
std::optional<int64_t> canonicalInteger (const juce::String& text, int64_t low, int64_t high);

// Text that came from outside the program: UTF-16 after its byte order mark, or else UTF-8
// (a leading byte order mark skipped), up to the first zero byte. Anything but well-formed
// UTF-8 in its shortest form gives empty text: the framework's strings measure text by its
// decoded characters but copy its bytes, so other sequences make them write past their end.
juce::String persistedText (const void* data, size_t size);

// Parses XML that came from outside the program. The framework's parser recurses once per
// nesting level, expands entities of a document type declaration without limit, loops for
// ever on some processing instructions and reads past the end of a text cut off inside a
// character reference, so a few bytes of crafted text could hang it, crash it or exhaust its
// stack. Texts that do not end with a tag, documents with a document type declaration, with a
// processing instruction other than the leading XML declaration, or with more markup than any
// persisted form needs are refused before parsing: nullptr.
std::unique_ptr<juce::XmlElement> parsePersistedXml (const juce::String& text);

// Whether the framework's base64 decoder (MemoryBlock::fromBase64Encoding) may be given a text
// that came from outside the program: its bytes up to the first zero byte, at most `size`. The
// decoder allocates the size written before the dot before it reads a character, converting it
// to a 32-bit integer that a minus sign or a number past that range makes negative, and a
// negative size becomes the largest allocation there is and throws. A text without a dot is
// safe (the decoder refuses it at once); otherwise the size must be written as the framework
// writes it (decimal digits without sign or leading zero) and be no more than the characters
// after the dot carry, which also keeps a few characters from reserving gigabytes.
bool isSafeBase64Text (const char* text, size_t size);

} // namespace vn

// The BANK value tree: the persisted form of the whole bank, shared by the host state and the
// bank files. Each filled pattern is a PATTERN child named by its letter, in order, holding its
// phrase's MELODY tree; the CHAIN child follows with one ENTRY per place in the chain.
//
// Threads: everything here works on the caller's copies and keeps nothing, so any non-audio
// thread may call it.
#pragma once

#include "PatternBank.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vn
{

// The tree of a bank, written whether or not the bank is valid.
juce::ValueTree bankTree (const PatternBank& bank);

// Reads a tree written by bankTree, typed or parsed back from XML: exactly its children and
// properties, integers as the framework writes them. Anything else, or a bank that fails
// valid(), gives false and leaves `out` as it was.
bool readBank (const juce::ValueTree& tree, PatternBank& out);

} // namespace vn

/*
 * Converts a PatternBank to and from its BANK value tree. bankTree writes the selected index, then
 * one PATTERN child per filled pattern in index order, then a final CHAIN child. readBank rebuilds
 * a fresh bank from such a tree, checking every node's type, property count and child count
 * strictly. It copies into the caller's bank only after the whole tree has been read and the
 * result passes valid().
 */
#include "BankTree.h"
#include "MelodyTree.h"

#include <optional>

namespace vn
{

namespace
{

// Linear search over the letter names; a name that matches none gives no value.
std::optional<int> patternOfName (const juce::String& name)
{
    for (int i = 0; i < patternCount; ++i)
        if (name == patternNames[(size_t) i])
            return i;
    return {};
}

// A PATTERN child names a pattern after `previous`, so that the patterns come in order and once each.
std::optional<int> readPattern (const juce::ValueTree& tree, int previous, PatternBank& bank)
{
    if (! tree.hasType ("PATTERN") || tree.getNumProperties() != 1 || tree.getNumChildren() != 1)
        return {};

    const auto pattern = patternOfName (tree["name"].toString());
    // The strict comparison with `previous` rejects duplicates and disorder: after B (index 1), a
    // second B or an A fails.
    if (! pattern || *pattern <= previous || ! readMelody (tree.getChild (0), bank.patterns[(size_t) *pattern]))
        return {};

    bank.filled[(size_t) *pattern] = true;
    return pattern;
}

std::optional<ChainEntry> readEntry (const juce::ValueTree& tree)
{
    if (! tree.hasType ("ENTRY") || tree.getNumProperties() != 2 || tree.getNumChildren() != 0)
        return {};

    const auto pattern = patternOfName (tree["pattern"].toString());
    const auto repeats = canonicalInteger (tree["repeats"].toString(), 1, maxChainRepeats);
    if (! pattern || ! repeats)
        return {};
    return ChainEntry { *pattern, (int32_t) *repeats };
}

bool readChain (const juce::ValueTree& tree, PatternBank& bank)
{
    if (! tree.hasType ("CHAIN") || tree.getNumProperties() != 0 || tree.getNumChildren() > maxChainEntries)
        return false;

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto entry = readEntry (tree.getChild (i));
        if (! entry)
            return false;
        bank.chain[(size_t) i] = *entry;
    }
    // The length is set only once every entry has been read; a failed read leaves partial entries,
    // but readBank then discards the whole bank.
    bank.chainLength = tree.getNumChildren();
    return true;
}

} // namespace

juce::ValueTree bankTree (const PatternBank& bank)
{
    juce::ValueTree tree ("BANK", { { "selected", bank.selected } });
    for (int i = 0; i < patternCount; ++i)
    {
        if (! bank.filled[(size_t) i])
            continue;
        juce::ValueTree pattern ("PATTERN", { { "name", patternNames[(size_t) i] } });
        pattern.appendChild (melodyTree (bank.patterns[(size_t) i]), nullptr);
        tree.appendChild (pattern, nullptr);
    }

    juce::ValueTree chain ("CHAIN");
    // The clamp keeps the loop inside the chain array, since this writer accepts banks that fail
    // valid().
    for (int i = 0; i < std::clamp (bank.chainLength, 0, maxChainEntries); ++i)
    {
        const auto& entry = bank.chain[(size_t) i];
        const auto name = PatternBank::validPattern (entry.pattern) ? patternNames[(size_t) entry.pattern] : "";
        chain.appendChild (juce::ValueTree ("ENTRY", { { "pattern", name }, { "repeats", entry.repeats } }), nullptr);
    }
    tree.appendChild (chain, nullptr);
    return tree;
}

bool readBank (const juce::ValueTree& tree, PatternBank& out)
{
    const int children = tree.getNumChildren();
    // At least one child is required, because the last child must be the CHAIN.
    if (! tree.hasType ("BANK") || tree.getNumProperties() != 1 || children < 1)
        return false;

    PatternBank read;
    const auto selected = canonicalInteger (tree["selected"].toString(), 0, patternCount - 1);
    if (! selected)
        return false;
    read.selected = (int32_t) *selected;

    int previous = -1;
    // Every child but the last is read as a pattern. With no patterns, valid() fails because the
    // selected pattern is unfilled.
    for (int i = 0; i < children - 1; ++i)
    {
        const auto pattern = readPattern (tree.getChild (i), previous, read);
        if (! pattern)
            return false;
        previous = *pattern;
    }

    if (! readChain (tree.getChild (children - 1), read) || ! read.valid())
        return false;

    out = read;
    return true;
}

} // namespace vn

// The state tree inside a block written by copyXmlToBinary, and back; for tests and the test
// host, which read and build states as a host would see them.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

inline juce::ValueTree treeOfBlock (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

inline juce::MemoryBlock blockOfTree (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

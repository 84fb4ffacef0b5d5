// The processor's host state, phrase files and bank files, in the formats persistence reads and
// writes.
// Restoring is all or nothing: the format refuses a state before anything live changes.
#include "PhraseFile.h"
#include "Plugin.h"

std::vector<vn::StoredParameter> TavroProcessor::storedParameters() const
{
    std::vector<vn::StoredParameter> stored;
    for (auto* parameter : getParameters())
    {
        const auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameter);
        const auto& range = ranged.getNormalisableRange();
        stored.push_back ({ ranged.paramID, (double) range.start, (double) range.end,
                            (double) ranged.convertFrom0to1 (ranged.getDefaultValue()), ranged.isDiscrete(),
                            tavro::parameters::storedSince (ranged.paramID) });
    }
    return stored;
}

void TavroProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto block = vn::writeStateBlock ({ state.copyState(), editorSize(), bank(), statePlayingPattern() });
    if (! block.isEmpty())
        destData = std::move (block);
}

// A restored state hands the transport back to the host.
void TavroProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = vn::readStateBlock (data, sizeInBytes, storedParameters());
    if (! restored)
        return;

    state.replaceState (restored->parameters);
    setBank (restored->bank);
    // After the parameters, so that the block that takes it sees the restored "pattern" already.
    restoredPattern.store (restored->playingPattern);
    setEditorSize (restored->editor);
    transportRequest.store (TransportRequest::followHost);
    publishedStatus.markStopped (true);
}

bool TavroProcessor::savePhrase (const juce::File& file) const
{
    return vn::writePhraseFile (file, melody());
}

bool TavroProcessor::loadPhrase (const juce::File& file)
{
    const auto loaded = vn::readPhraseFile (file);
    return loaded && replacePhrase (*loaded);
}

bool TavroProcessor::saveBank (const juce::File& file) const
{
    return vn::writeBankFile (file, bank());
}

bool TavroProcessor::loadBank (const juce::File& file)
{
    const auto loaded = vn::readBankFile (file);
    return loaded && setBank (*loaded);
}

int32_t TavroProcessor::statePlayingPattern() const noexcept
{
    const auto restored = restoredPattern.load();
    return vn::PatternBank::validPattern (restored) ? restored : publishedStatus.read().playingPattern;
}

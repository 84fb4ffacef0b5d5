// What every format and the stand-alone app start from: the processor the framework's wrappers
// create, and the editor that processor opens. The only code that knows both, so that the
// processor's library never includes the editor's headers; linked above both.
//
// Threads: the host's or the app's message thread, as the framework calls them.
#include "Editor.h"
#include "Plugin.h"

juce::AudioProcessorEditor* TavroProcessor::createEditor()
{
    return new TavroEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TavroProcessor();
}

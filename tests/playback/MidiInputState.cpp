// Writes a jalv state folder for the MIDI input end-to-end test: the plug-in's own state block
// (as the LV2 wrapper stores it, base64 text under "<URI>:StateString") with the test phrase,
// "follow" on and "midiInput" set to the given mode, and prints the phrase for the checker:
//   root <midi note>, scale offsets <offsets...>, then one line per step: step <k> degree <d>
// The test phrase: A natural minor from A2 (MIDI 45), one voice, 16 steps of degrees that
// climb and fall, gate 50.
//
// Usage: tavro_midi_input_state <plug-in URI> <mode 0..3> <state folder>
#include "Plugin.h"
#include "ProcessorAccess.h"
#include "PrintPhraseDegrees.h"

#include <iostream>

namespace
{

vn::Melody testPhrase()
{
    vn::Melody phrase;
    phrase.key = 9;
    phrase.octave = 0;
    phrase.scale = vn::naturalMinor;
    phrase.harmony = vn::monoAcid;
    phrase.length = 16;
    phrase.gate = 50;
    const int degrees[] = { 0, 2, 4, 2, 0, 4, 7, 4, 0, 2, 4, 2, 0, 4, 7, 4 };
    for (int step = 0; step < 16; ++step)
        phrase.steps[(size_t) step].degree = degrees[step];
    return phrase;
}

bool writeStateFolder (const juce::File& folder, const juce::String& uri, const juce::MemoryBlock& state)
{
    const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    return folder.createDirectory()
        && folder.getChildFile ("manifest.ttl")
               .replaceWithText (prefixes + "<state.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + uri
                                 + "> ;\n\trdfs:seeAlso <state.ttl> .\n")
        && folder.getChildFile ("state.ttl")
               .replaceWithText (prefixes + "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + uri + "> ;\n\tstate:state [\n\t\t<"
                                 + uri + ":StateString> \"" + state.toBase64Encoding() + "\"\n\t] .\n");
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: " << argv[0] << " <plug-in URI> <mode 0..3> <state folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    TavroProcessor processor;
    const auto phrase = testPhrase();
    if (! processor.setMelody (phrase))
        return 1;

    hostParameter (processor, tavro::parameters::follow.id).setValueNotifyingHost (1.0f);
    setHostParameter (processor, tavro::parameters::midiInput.id, (float) juce::String (argv[2]).getIntValue());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    if (! writeStateFolder (juce::File (argv[3]), argv[1], state))
        return 1;

    printPhraseDegrees (phrase);
    return 0;
}

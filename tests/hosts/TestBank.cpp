// The bank that the Ardour pattern checks give TAVRO through a user preset, so that a switch
// between patterns changes the notes: A four bars whose notes slide across the bar lines where
// the checks switch away from it, B four bars of another phrase, in another key, the rest empty.
//
// Usage: tavro_test_bank print <pattern A-H>   filled <0|1>, then the pattern as the phrase printer
//                                              lists it, with the ends of its notes
//        tavro_test_bank lv2 <preset bundle folder> <plug-in URI> <label>
//        tavro_test_bank vst3 <preset file>
// The presets hold the processor's own state block with the bank, as each format's wrapper keeps
// it: base64 text under the wrapper's state property (LV2), the component's state inside the
// preset file's chunk list (VST3).
#include "Plugin.h"
#include "PrintPhraseNotes.h"

#include <cstring>
#include <iostream>

namespace
{

// The steps of A that slide into the next one: the last steps of bars 1 and 2, whose notes thus
// sound across the bar lines of bars 2 and 3.
constexpr std::array<int, 2> slidesAcrossBarLines { 15, 31 };

vn::Melody patternA()
{
    vn::Melody phrase;
    phrase.length = 64;
    phrase.seed = 7;
    phrase.generate (false);
    for (const auto step : slidesAcrossBarLines)
    {
        phrase.steps[(size_t) step].rest = false;
        phrase.steps[(size_t) step].slide = true;
        phrase.steps[(size_t) step + 1].rest = false;
    }
    return phrase;
}

vn::Melody patternB()
{
    vn::Melody phrase;
    phrase.length = 64;
    phrase.key = 7;
    phrase.style = vn::psyScatter;
    phrase.harmony = vn::scaleThirds;
    phrase.seed = 2024;
    phrase.generate (false);
    return phrase;
}

vn::PatternBank testBank()
{
    auto bank = vn::PatternBank::holding (patternA());
    bank.patterns[1] = patternB();
    bank.filled[1] = true;
    return bank;
}

// The state block of a processor that holds the test bank and otherwise starts new.
juce::MemoryBlock stateBlock()
{
    TavroProcessor processor;
    if (! processor.setBank (testBank()))
        return {};
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

int printPattern (const char* name)
{
    const auto bank = testBank();
    for (int pattern = 0; pattern < vn::patternCount; ++pattern)
    {
        if (std::strcmp (name, vn::patternNames[(size_t) pattern]) != 0)
            continue;
        std::cout << "filled " << (bank.isFilled (pattern) ? 1 : 0) << "\n";
        if (bank.isFilled (pattern))
        {
            printPhraseNotes (bank.patterns[(size_t) pattern]);
            printPhraseNoteEnds (bank.patterns[(size_t) pattern]);
        }
        return 0;
    }
    std::cerr << "no pattern " << name << "\n";
    return 2;
}

bool writeLv2Preset (const juce::File& bundle, const juce::String& uri, const juce::String& label,
                     const juce::MemoryBlock& block)
{
    const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    const auto manifest = prefixes + "<preset.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + uri
                          + "> ;\n\trdfs:seeAlso <preset.ttl> .\n";
    const auto preset = prefixes + "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <" + uri + "> ;\n\trdfs:label \"" + label
                        + "\" ;\n\tstate:state [\n\t\t<" + uri + ":StateString> \"" + block.toBase64Encoding()
                        + "\"\n\t] .\n";
    return bundle.createDirectory()
           && bundle.getChildFile ("manifest.ttl").replaceWithText (manifest)
           && bundle.getChildFile ("preset.ttl").replaceWithText (preset);
}

// A preset file: header (format version 1, the component's class id as 32 hexadecimal digits,
// the offset of the chunk list), the component's state, then the chunk list naming it.
bool writeVst3Preset (const juce::File& file, const juce::MemoryBlock& block)
{
    constexpr int64_t headerSize = 48;
    const auto classId = juce::String::toHexString ((int) 0xABCDEF01) + juce::String::toHexString ((int) 0x9182FAEB)
                         + juce::String::toHexString ((int) JucePlugin_ManufacturerCode)
                         + juce::String::toHexString ((int) JucePlugin_PluginCode);
    if (classId.length() != 32)
        return false;

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toUpperCase().toRawUTF8(), 32);
    out.writeInt64 (headerSize + (int64_t) block.getSize());
    out.write (block.getData(), block.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 ((int64_t) block.getSize());
    return file.getParentDirectory().createDirectory() && file.replaceWithData (out.getData(), out.getDataSize());
}

int writePreset (int argc, char** argv)
{
    const auto block = stateBlock();
    if (block.isEmpty())
    {
        std::cerr << "the processor refused the test bank\n";
        return 1;
    }
    const auto format = juce::String (argv[1]);
    const auto written = format == "lv2" && argc == 5 ? writeLv2Preset (juce::File (argv[2]), argv[3], argv[4], block)
                         : format == "vst3" && argc == 3 ? writeVst3Preset (juce::File (argv[2]), block)
                                                         : false;
    if (! written)
        std::cerr << "cannot write the " << format << " preset\n";
    return written ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    if (argc == 3 && std::strcmp (argv[1], "print") == 0)
        return printPattern (argv[2]);
    if (argc >= 3)
        return writePreset (argc, argv);
    std::cerr << "usage: tavro_test_bank print <pattern> | lv2 <bundle> <uri> <label> | vst3 <file>\n";
    return 2;
}

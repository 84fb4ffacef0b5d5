// Prints the phrase a new processor plays, for the end-to-end checks of its MIDI output:
//   length <steps>, swing and gate <percent>, then one line per step: step <k> accent <0|1> notes <n>...
// With --degrees, what the MIDI input checks need instead: root <midi note>, scale <offsets...>,
// then one line per step: step <k> degree <d>.
#include "Plugin.h"
#include "PrintPhraseDegrees.h"

#include <cstring>
#include <iostream>

namespace
{

void printNotes (const vn::Melody& phrase)
{
    std::cout << "length " << phrase.length << "\nswing " << phrase.swing << "\ngate " << phrase.gate << "\n";
    for (int step = 0; step < phrase.length; ++step)
    {
        int count = 0;
        const auto notes = phrase.chord (step, count);
        std::cout << "step " << step << " accent " << (phrase.steps[(size_t) step].accent ? 1 : 0) << " notes";
        for (int i = 0; i < count; ++i)
            std::cout << " " << notes[(size_t) i];
        std::cout << "\n";
    }
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const TavroProcessor processor;
    const auto phrase = processor.melody();

    if (argc > 1 && std::strcmp (argv[1], "--degrees") == 0)
        printPhraseDegrees (phrase);
    else
        printNotes (phrase);
    return 0;
}

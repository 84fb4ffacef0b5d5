// Prints the phrase a new processor plays, for the end-to-end check of its MIDI output:
//   length <steps>, swing and gate <percent>, then one line per step: step <k> accent <0|1> notes <n>...
#include "Plugin.h"

#include <iostream>

int main()
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const TavroProcessor processor;
    const auto phrase = processor.melody();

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
    return 0;
}

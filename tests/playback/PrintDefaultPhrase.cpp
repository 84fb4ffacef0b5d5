// Prints the phrase a new processor plays, for the end-to-end checks of its MIDI output:
//   length <steps>, swing and gate <percent>, then one line per step: step <k> accent <0|1> notes <n>...
// With --degrees, what the MIDI input checks need instead: root <midi note>, scale <offsets...>,
// then one line per step: step <k> degree <d>.
#include "Plugin.h"
#include "PrintPhraseDegrees.h"
#include "PrintPhraseNotes.h"

#include <cstring>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const TavroProcessor processor;
    const auto phrase = processor.melody();

    if (argc > 1 && std::strcmp (argv[1], "--degrees") == 0)
        printPhraseDegrees (phrase);
    else
        printPhraseNotes (phrase);
    return 0;
}

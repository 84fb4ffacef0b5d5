// The phrase as the end-to-end checks of MIDI output read it (phrase_dump.py):
//   length <steps>, swing and gate <percent>, then one line per step: step <k> accent <0|1> notes <n>...
// and, for the checks of where notes end, one line per step: ends <k> <quarter note>..., the end
// of each of the step's notes in quarter notes from the start of the phrase.
#pragma once

#include "Melody.h"

#include <iostream>

inline void printPhraseNotes (const vn::Melody& phrase)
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

inline void printPhraseNoteEnds (const vn::Melody& phrase)
{
    for (int step = 0; step < phrase.length; ++step)
    {
        int count = 0;
        const auto notes = phrase.chord (step, count);
        std::cout << "ends " << step;
        for (int i = 0; i < count; ++i)
            std::cout << " " << phrase.noteEnd (step, notes[(size_t) i]);
        std::cout << "\n";
    }
}

// The phrase as the MIDI input checks read it: root <midi note>, scale <offsets...>, then one
// line per step: step <k> degree <d>.
#pragma once

#include "Melody.h"

#include <iostream>

inline void printPhraseDegrees (const vn::Melody& phrase)
{
    std::cout << "root " << phrase.note (0) << "\nscale";
    const auto& scale = vn::melodyScales[(size_t) phrase.scale];
    for (int i = 0; i < scale.count; ++i)
        std::cout << " " << scale.offsets[(size_t) i];
    std::cout << "\n";
    for (int step = 0; step < phrase.length; ++step)
        std::cout << "step " << step << " degree " << phrase.steps[(size_t) step].degree << "\n";
}

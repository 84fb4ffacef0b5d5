// Steps written as in the phrase examples: the degree followed by r (rest), a (accent), s (slide).
#pragma once

#include "Melody.h"

#include <sstream>
#include <string>

inline std::string describeSteps (const vn::Melody& m, int count)
{
    std::string text;
    for (int j = 0; j < count; ++j)
    {
        const auto& s = m.steps[(size_t) j];
        if (j > 0)
            text += ' ';
        text += std::to_string (s.degree);
        if (s.rest) text += 'r';
        if (s.accent) text += 'a';
        if (s.slide) text += 's';
    }
    return text;
}

// MIDI files read back by mido through dump_midi.py, a reader that shares no code with the
// program's writer. The test target defines TAVRO_PYTHON and TAVRO_MIDI_DUMP.
#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// The events of each file as dump_midi.py prints them, one string per line.
inline std::vector<std::string> readBack (const juce::Array<juce::File>& files)
{
    std::string command = TAVRO_PYTHON " " TAVRO_MIDI_DUMP;
    for (const auto& f : files)
        command += " '" + f.getFullPathName().toStdString() + "'";

    std::vector<std::string> lines;
    FILE* pipe = popen (command.c_str(), "r");
    if (pipe == nullptr)
        return lines;

    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread (buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append (buffer, n);
    EXPECT_EQ (pclose (pipe), 0) << command;

    std::istringstream in (text);
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return lines;
}

// Writing a file so that a failure never costs the file that was there before.
//
// Threads: any non-audio thread; it touches only the files it is given.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vn
{

// Writes through a uniquely named file beside `target` (32768-byte buffer) and moves it over
// the target only when `write` succeeded and every byte reached the disk. On false the
// temporary file is gone and an existing target is as it was.
bool writeThroughTemporary (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);

} // namespace vn

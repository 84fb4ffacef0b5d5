// Writing a file so that a failure never costs the file that was there before.
//
// A target that is a symbolic link is written through: the file at the end of its chain of links
// is replaced, and the links stay as the user made them. A link is followed only when the user
// running the program or the administrator made it, as the system itself refuses to follow
// another user's link in a shared folder.
//
// Threads: any non-audio thread; it touches only the files it is given.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vn
{

// The file that a write to `target` replaces: `target` itself, or the end of its chain of links
// (which need not exist yet: a dangling link is written through to where it points). juce::File()
// when the chain loops, passes another user's link, or cannot be read.
juce::File replacedFile (const juce::File& target);

// Writes through a uniquely named file beside replacedFile (target) (32768-byte buffer) and moves
// it over that file only when `write` succeeded and every byte reached the disk. On false the
// temporary file is gone and an existing target is as it was.
bool writeThroughTemporary (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);

// A write stopped by the end of its process (a crash, a kill) leaves its temporary file behind.
// Removes those beside replacedFile (target) that were last written more than `age` ago: a write
// lasts milliseconds, so an older one is no other process's write still under way, while a
// younger one may be. Only regular files named as writeThroughTemporary names them are touched.
void removeStaleTemporaries (const juce::File& target, juce::RelativeTime age);

} // namespace vn

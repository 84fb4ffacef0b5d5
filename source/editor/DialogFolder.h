// Where the editor's file dialogs start: the folder of the file last chosen in any of them, by
// any editor of this process, or the home folder before the first. By default the folder is
// kept for the life of the process (a plug-in's host session); a process that keeps settings
// across launches, as the stand-alone app does, hands over its settings to keep it there too.
//
// Message thread only: every editor and the app's settings live there.
#pragma once

#include <juce_core/juce_core.h>

namespace tavro::dialogFolder
{

// The name under which the folder is kept in the settings.
inline constexpr const char* settingName = "fileDialogFolder";

// The remembered folder while it is still a folder, else the home folder.
juce::File current();

// Remembers the folder of a file chosen in a dialog, when that folder exists.
void remember (const juce::File& chosen);

// Keeps the folder in `settings` from now on; nullptr keeps it for this process only. The
// caller removes its settings (with nullptr) before destroying them.
void keepIn (juce::PropertySet* settings);

} // namespace tavro::dialogFolder

/*
 * Keeps the dialog folder in a process-wide property set until keepIn hands over another; current
 * and remember each use whichever set is kept at the moment they are called.
 */
#include "DialogFolder.h"

namespace tavro::dialogFolder
{

namespace
{

juce::PropertySet& processSettings()
{
    // Created on first use and kept until the process ends, so the folder outlasts every editor.
    static juce::PropertySet settings;
    return settings;
}

juce::PropertySet* kept = nullptr;

juce::PropertySet& settings()
{
    return kept != nullptr ? *kept : processSettings();
}

} // namespace

juce::File current()
{
    // A settings file may have been edited by hand, or the folder removed since.
    const auto path = settings().getValue (settingName);
    if (juce::File::isAbsolutePath (path))
        if (const juce::File folder (path); folder.isDirectory())
            return folder;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void remember (const juce::File& chosen)
{
    const auto folder = chosen.getParentDirectory();
    if (folder.isDirectory() && folder.getFullPathName() != settings().getValue (settingName))
        settings().setValue (settingName, folder.getFullPathName());
}

void keepIn (juce::PropertySet* newSettings)
{
    kept = newSettings;
}

} // namespace tavro::dialogFolder

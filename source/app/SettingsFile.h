// The stand-alone app's settings file: the wrapper's device settings, window position and
// plug-in state, in the framework's properties file format so that files move freely between
// releases. It is read with the guards of the plug-in's own readers and written through a
// temporary file, so that a bad file cannot stop the app and a failed save never costs the
// previous good file.
//
// Threads: message thread only (the wrapper and the app both set values from there).
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tavro
{

class SettingsFile : public juce::PropertySet
{
public:
    // What opening the file found.
    enum class Opened
    {
        noFile,     // nothing there yet: defaults, saved on the first change
        restored,   // read
        setAside,   // unreadable: moved to setAsideFile(), defaults in use
        cannotSave  // not a regular file, or an unreadable one that could not be moved: defaults, never written
    };

    // Larger files are not read: the wrapper's state block alone is limited to 262144 bytes.
    static constexpr juce::int64 maxBytes = 1 << 20;

    // Temporary files of saves that opening removes: old enough that no other instance of the
    // app can still be writing them, as a save takes milliseconds.
    static inline const juce::RelativeTime staleTemporaryAge = juce::RelativeTime::minutes (10);

    explicit SettingsFile (const juce::File& file);

    // Reads the file, after removing what saves killed in the middle left beside it.
    Opened open();

    // Writes every value; false (and the previous file kept) when the file cannot be written.
    bool save();
    bool hasUnsavedChanges() const noexcept { return unsaved; }
    bool canSave() const noexcept { return writable; }

    const juce::File& getFile() const noexcept { return file; }
    const juce::File& getSetAsideFile() const noexcept { return setAside; }

    // Called after every change of a value.
    std::function<void()> onChange;

private:
    void propertyChanged() override;
    bool setAsideUnreadableFile();

    const juce::File file;
    juce::File setAside;
    bool writable = true;
    bool unsaved = false;
};

} // namespace tavro

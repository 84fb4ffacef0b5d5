// The stand-alone application: the framework's wrapper window around the processor and its
// editor, with a settings file that a bad file cannot stop and a failed save cannot destroy,
// saved about a second after each change. Only the stand-alone build asks for this class (the
// framework's stand-alone client calls juce_CreateApplication when the build defines
// JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP); the plug-in formats never reference it.
//
// Threads: message thread only. The wrapper's audio callback never reaches anything here.
#include <juce_core/system/juce_TargetPlatform.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#if JucePlugin_Build_Standalone

#include "DialogFolder.h"
#include "Editor.h"
#include "FileReplace.h"
#include "Plugin.h"
#include "QueuedWindowEvents.h"
#include "QuitSignals.h"
#include "RefreshPoll.h"
#include "SaveDebounce.h"
#include "SettingsFile.h"

// The wrapper's window expects the headers that the framework's stand-alone client includes first.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace tavro
{

namespace
{

// How often the app looks for changes of what the plug-in state holds, and for window events
// left waiting.
constexpr int pollMilliseconds = 200;

// What the plug-in state holds, taken cheaply: writing the whole state out at every poll would
// cost the message thread more than everything else the idle app does.
struct StateContents
{
    vn::Melody phrase;
    std::vector<float> parameters;
    int32_t editorWidth = 0;
    int32_t editorHeight = 0;

    bool operator== (const StateContents& other) const noexcept
    {
        return phrase == other.phrase && parameters == other.parameters
            && editorWidth == other.editorWidth && editorHeight == other.editorHeight;
    }
    bool operator!= (const StateContents& other) const noexcept { return ! (*this == other); }
};

StateContents contentsOf (const TavroProcessor& processor)
{
    StateContents contents;
    contents.phrase = processor.melody();
    for (const auto* parameter : processor.getParameters())
        contents.parameters.push_back (parameter->getValue());
    const auto editorSize = processor.editorSize();
    contents.editorWidth = editorSize.width;
    contents.editorHeight = editorSize.height;
    return contents;
}

// Where the framework's wrapper has always kept its settings, so that earlier files are found.
juce::File settingsLocation (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options.getDefaultFile();
}

// A path as short as the status line needs it: the home folder as "~".
juce::String shownPath (const juce::File& file)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return file.isAChildOf (home) ? "~/" + file.getRelativePathFrom (home) : file.getFullPathName();
}

bool gestureUnderWay()
{
    return juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
}

// Where the plug-in state from before a reset is kept, beside the settings file, in the form that
// the Options menu's "Load a saved state..." reads back.
juce::File beforeResetFile (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileNameWithoutExtension() + ".before-reset");
}

bool audioOutputOpen (juce::AudioDeviceManager& devices)
{
    auto* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying() && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
}

// The wrapper's window with its Options menu as the wrapper builds it, except that the reset is
// left to the app, which asks first and keeps what the reset replaces.
//
// A new display size grows or shrinks the window from its top left corner: the window then moves
// as far as it must to lie on its display, title bar first. The editor offers no size larger
// than the display.
class AppWindow final : public juce::StandaloneFilterWindow
{
public:
    AppWindow (const juce::String& title, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow (title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                        settings, false)
    {
        giveOptionsButtonPaletteColours();
    }

    std::function<void()> onResetChosen;

    void resized() override
    {
        juce::StandaloneFilterWindow::resized();
        keepOnDisplay();
    }

private:
    // The wrapper's own button in the title bar, otherwise in the framework's grey.
    void giveOptionsButtonPaletteColours()
    {
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Options")
                TavroLook::givePaletteColours (*button);
    }

    void keepOnDisplay()
    {
        if (! isOnDesktop())
            return;

        const auto bounds = getBounds();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
        if (display == nullptr)
            return;

        const auto area = display->userArea;
        const auto left = std::max (area.getX(), std::min (bounds.getX(), area.getRight() - bounds.getWidth()));
        const auto top = std::max (area.getY(), std::min (bounds.getY(), area.getBottom() - bounds.getHeight()));
        if (left != bounds.getX() || top != bounds.getY())
            setTopLeftPosition (left, top);
    }

    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        reset
    };

    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
        menu.addSeparator();
        menu.addItem (saveState, TRANS ("Save current state..."));
        menu.addItem (loadState, TRANS ("Load a saved state..."));
        menu.addSeparator();
        menu.addItem (reset, TRANS ("Reset to default state"));

        menu.showMenuAsync (juce::PopupMenu::Options(), [window = juce::Component::SafePointer<AppWindow> (this)] (int item)
                            {
                                if (window != nullptr)
                                    window->menuItemChosen (item);
                            });
    }

    void menuItemChosen (int item)
    {
        if (item == reset)
        {
            if (onResetChosen)
                onResetChosen();
            return;
        }
        handleMenuResult (item);
    }
};

} // namespace

class StandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        settings = std::make_unique<SettingsFile> (settingsLocation (getApplicationName()));
        const auto opened = settings->open();
        settings->onChange = [this] { debounce.changed (juce::Time::getMillisecondCounterHiRes()); };
        // The file dialogs start where the last one ended, in this launch and the next.
        dialogFolder::keepIn (settings.get());
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        window = std::make_unique<AppWindow> (getApplicationName(), settings.get());
        window->onResetChosen = [this] { askToReset(); };
        if (auto* editor = activeEditor())
            editor->setAudioOutputCheck ([this] { return audioOutputOpen (window->getDeviceManager()); });
        window->setVisible (true);

        reportOpening (opened);
        settingsPoll = std::make_unique<RefreshPoll> (*window, pollMilliseconds, [this]
                                                      {
                                                          pollSettings();
                                                          handOverQueuedWindowEvents();
                                                      });
    }

    void shutdown() override
    {
        settingsPoll = nullptr;
        // The wrapper stores the window position and the device settings as it goes.
        window = nullptr;
        if (settings->hasUnsavedChanges())
            settings->save();
        dialogFolder::keepIn (nullptr);
        settings = nullptr;
        quitSignals = nullptr;
    }

    // As the framework's own application does it: the state first, then any open dialog closed
    // before quitting. Logout, shutdown and the terminal ask for a quit here too (QuitSignals).
    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    // A changed plug-in state changes the settings value, which starts the wait for a write.
    void pollSettings()
    {
        takeChangedPluginState();
        if (debounce.due (juce::Time::getMillisecondCounterHiRes(), gestureUnderWay()))
            saveSettings();
    }

    void takeChangedPluginState()
    {
        const auto* processor = dynamic_cast<const TavroProcessor*> (window->getAudioProcessor());
        if (processor == nullptr)
            return;

        auto contents = contentsOf (*processor);
        if (lastContents && contents == *lastContents)
            return;

        lastContents = std::move (contents);
        window->pluginHolder->savePluginState();
    }

    void saveSettings()
    {
        debounce.written();
        if (settings->save())
            return;

        showWarning (settings->canSave() ? "Settings not saved to " + shownPath (settings->getFile()) + "; the previous file is kept."
                                        : cannotSaveMessage());
    }

    // Nothing that the reset replaces is lost for good, and nothing is replaced until the
    // producer has read what will be: the phrase comes back with UNDO, and the whole plug-in state
    // through the Options menu.
    void askToReset()
    {
        const auto kept = beforeResetFile (settings->getFile());
        auto dialog = std::make_unique<juce::AlertWindow> (
            "Reset to default state?",
            "The phrase, its settings (scale, seed, steps and the rest) and the plug-in settings (sync to DAW, "
            "preview sound, volume, MIDI input) go back to their defaults.\n\nThe current state is kept as "
                + shownPath (kept) + ": Options > Load a saved state... brings it back, and UNDO brings back the phrase.",
            juce::MessageBoxIconType::WarningIcon, window.get());
        // Return, Space and Escape all keep the state: only a deliberate click resets. A focused
        // button takes Return and Space itself, so the keyboard never reaches "Reset".
        dialog->addButton ("Reset", 1);
        dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
        for (auto* child : dialog->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Reset")
                button->setWantsKeyboardFocus (false);
        dialog.release()->enterModalState (true, juce::ModalCallbackFunction::create ([this] (int choice)
                                                                                     {
                                                                                         if (choice == 1)
                                                                                             resetKeepingState();
                                                                                     }),
                                           true);
    }

    // In place, unlike the wrapper's reset, which builds a new processor and editor and with them
    // loses the undo history.
    void resetKeepingState()
    {
        auto* processor = dynamic_cast<TavroProcessor*> (window->getAudioProcessor());
        if (processor == nullptr)
            return;

        const auto kept = beforeResetFile (settings->getFile());
        juce::MemoryBlock current;
        processor->getStateInformation (current);
        if (! keepStateAside (current, kept))
        {
            showWarning ("Not reset: the current state could not be kept as " + shownPath (kept) + ".");
            return;
        }

        juce::MemoryBlock defaults;
        TavroProcessor().getStateInformation (defaults);
        processor->setStateInformation (defaults.getData(), (int) defaults.getSize());
        if (auto* editor = activeEditor())
            editor->keepUndoStepOfReplacedPhrase();
        showWarning ("Previous state kept as " + shownPath (kept) + "; UNDO restores the phrase.");
    }

    static bool keepStateAside (const juce::MemoryBlock& state, const juce::File& file)
    {
        return file.getParentDirectory().createDirectory().wasOk()
            && vn::writeThroughTemporary (file, [&state] (juce::OutputStream& out) { return out.write (state.getData(), state.getSize()); });
    }

    void reportOpening (SettingsFile::Opened opened)
    {
        if (opened == SettingsFile::Opened::setAside)
            showWarning ("Unreadable settings kept as " + settings->getSetAsideFile().getFileName()
                        + "; started with defaults.");
        else if (opened == SettingsFile::Opened::cannotSave)
            showWarning (cannotSaveMessage());
    }

    juce::String cannotSaveMessage() const
    {
        return "Settings cannot be saved to " + shownPath (settings->getFile()) + "; started with defaults.";
    }

    TavroEditor* activeEditor() const
    {
        return dynamic_cast<TavroEditor*> (window->getAudioProcessor()->getActiveEditor());
    }

    // The editor's status line is where the user looks for outcomes. Everything the app reports
    // there is about the producer's data, so it stays until the producer has seen it.
    void showWarning (const juce::String& text)
    {
        if (auto* editor = activeEditor())
            editor->showWarning (text);
    }

    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<RefreshPoll> settingsPoll;
    SaveDebounce debounce;
    std::optional<StateContents> lastContents;
};

} // namespace tavro

JUCE_CREATE_APPLICATION_DEFINE (tavro::StandaloneApp)

#endif

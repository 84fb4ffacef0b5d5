// The stand-alone application: the framework's wrapper window around the processor and its
// editor, with a settings file that a bad file cannot stop and a failed save cannot destroy,
// saved about a second after each change. Only the stand-alone build asks for this class (the
// framework's stand-alone client calls juce_CreateApplication when the build defines
// JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP); the plug-in formats never reference it.
//
// Threads: message thread only. The wrapper's audio callback never reaches anything here.
#include <juce_core/system/juce_TargetPlatform.h>

#include <optional>
#include <vector>

#if JucePlugin_Build_Standalone

#include "DialogFolder.h"
#include "Editor.h"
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

        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false);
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

        showStatus (settings->canSave() ? "Settings not saved to " + shownPath (settings->getFile()) + "; the previous file is kept."
                                        : cannotSaveMessage());
    }

    void reportOpening (SettingsFile::Opened opened)
    {
        if (opened == SettingsFile::Opened::setAside)
            showStatus ("Unreadable settings kept as " + settings->getSetAsideFile().getFileName()
                        + "; started with defaults.");
        else if (opened == SettingsFile::Opened::cannotSave)
            showStatus (cannotSaveMessage());
    }

    juce::String cannotSaveMessage() const
    {
        return "Settings cannot be saved to " + shownPath (settings->getFile()) + "; started with defaults.";
    }

    // The editor's status line is where the user looks for outcomes.
    void showStatus (const juce::String& text)
    {
        if (auto* editor = dynamic_cast<TavroEditor*> (window->getAudioProcessor()->getActiveEditor()))
            editor->showStatus (text);
    }

    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<RefreshPoll> settingsPoll;
    SaveDebounce debounce;
    std::optional<StateContents> lastContents;
};

} // namespace tavro

JUCE_CREATE_APPLICATION_DEFINE (tavro::StandaloneApp)

#endif

// The stand-alone app's settings file on its own: the framework's properties format both ways,
// unreadable files set aside and kept, paths that are no regular file never read or written,
// and failed saves that keep the previous file.
#include "PersistenceSupport.h"
#include "SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using tavro::SettingsFile;

// Settings as the wrapper keeps them: device settings as XML, the plug-in state as base64.
void fillLikeTheWrapper (juce::PropertySet& settings)
{
    // Device settings are stored as XML text, so getXmlValue can parse them again after a round
    // trip.
    settings.setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\"/>");
    settings.setValue ("shouldMuteInput", true);
    settings.setValue ("windowX", 360);
    juce::MemoryBlock state;
    state.setSize (4000);
    // The fixed seed gives the same 4000 bytes on every call, so two filled sets compare equal.
    juce::Random (7).fillBitsRandomly (state.getData(), state.getSize());
    settings.setValue ("filterState", state.toBase64Encoding());
}

juce::PropertiesFile::Options frameworkOptions()
{
    juce::PropertiesFile::Options options;
    // A negative delay means the framework's file is written only by an explicit save(), never
    // behind the test's back.
    options.millisecondsBeforeSaving = -1;
    return options;
}

struct SettingsFileTest : ScratchFolder
{
    juce::File settingsFile = file ("Varnel TAVRO.settings");
};

TEST_F (SettingsFileTest, ReadsWhatTheFrameworksPropertiesFileWrote)
{
    {
        juce::PropertiesFile earlier (settingsFile, frameworkOptions());
        fillLikeTheWrapper (earlier);
        ASSERT_TRUE (earlier.save());
    }
    juce::PropertySet expected;
    fillLikeTheWrapper (expected);

    SettingsFile settings (settingsFile);
    EXPECT_EQ (settings.open(), SettingsFile::Opened::restored);
    EXPECT_EQ (settings.getAllProperties(), expected.getAllProperties());
    // Values just restored from disk count as saved.
    EXPECT_FALSE (settings.hasUnsavedChanges());
}

TEST_F (SettingsFileTest, WritesWhatTheFrameworksPropertiesFileReads)
{
    SettingsFile settings (settingsFile);
    // A path with nothing at it opens as noFile, with no settings.
    ASSERT_EQ (settings.open(), SettingsFile::Opened::noFile);
    fillLikeTheWrapper (settings);
    ASSERT_TRUE (settings.save());

    juce::PropertiesFile later (settingsFile, frameworkOptions());
    EXPECT_EQ (later.getAllProperties(), settings.getAllProperties());
    EXPECT_NE (later.getXmlValue ("audioSetup"), nullptr);
    // Only the settings file is left in the folder: saving leaves no temporary or extra file
    // behind.
    EXPECT_EQ (contents(), juce::StringArray (settingsFile.getFileName()));
}

TEST_F (SettingsFileTest, SavesIntoAFolderThatIsNotThereYet)
{
    // The ".config" folder does not exist yet; save() must create it.
    SettingsFile settings (folder.getChildFile (".config").getChildFile ("Varnel TAVRO.settings"));
    ASSERT_EQ (settings.open(), SettingsFile::Opened::noFile);
    fillLikeTheWrapper (settings);
    EXPECT_TRUE (settings.save());
    EXPECT_TRUE (settings.getFile().existsAsFile());
}

TEST_F (SettingsFileTest, ReportsChangedValuesOnly)
{
    SettingsFile settings (settingsFile);
    int changes = 0;
    settings.onChange = [&changes] { ++changes; };

    // Setting the same value twice fires onChange only once, since the second call changes
    // nothing.
    settings.setValue ("windowX", 10);
    settings.setValue ("windowX", 10);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (settings.hasUnsavedChanges());
    ASSERT_TRUE (settings.save());
    EXPECT_FALSE (settings.hasUnsavedChanges());
    settings.setValue ("windowX", 11);
    EXPECT_EQ (changes, 2);
    EXPECT_TRUE (settings.hasUnsavedChanges());
}

// Elements nested `depth` deep, written with the given brackets.
juce::String nested (int depth, const char* open = "<", const char* close = ">")
{
    // nested (2) gives "<a><a></a></a>"; with "&lt;" and "&gt;" the same nesting is written as
    // escaped text inside an attribute value.
    return juce::String::repeatedString (juce::String (open) + "a" + close, depth)
         + juce::String::repeatedString (juce::String (open) + "/a" + close, depth);
}

juce::String propertiesDocument (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "\n</PROPERTIES>\n";
}

struct UnreadableText
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
};

juce::MemoryBlock utf8 (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// A file cut short as a full disk leaves it: the start of a good file.
juce::MemoryBlock truncatedGoodFile (const juce::File& scratch)
{
    // Writes a good file with the wrapper's values, whose base64 state alone runs past 5000
    // characters, then cuts its bytes to 4096, so the file ends partway through a value.
    SettingsFile good (scratch);
    fillLikeTheWrapper (good);
    good.save();
    juce::MemoryBlock bytes;
    scratch.loadFileAsData (bytes);
    scratch.deleteFile();
    bytes.setSize (4096);
    return bytes;
}

TEST_F (SettingsFileTest, SetsAsideEveryFileItCannotReadAndStartsEmpty)
{
    const std::vector<UnreadableText> cases {
        { "deep nesting", [] { return utf8 (propertiesDocument ("<VALUE name=\"audioSetup\">" + nested (30000) + "</VALUE>")); } },
        { "nesting escaped inside a value",
          [] { return utf8 (propertiesDocument ("<VALUE name=\"audioSetup\" val=\"" + nested (30000, "&lt;", "&gt;") + "\"/>")); } },
        { "document type",
          [] { return utf8 ("<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY a \"aaaa\">]><PROPERTIES><VALUE name=\"x\" val=\"&a;\"/></PROPERTIES>"); } },
        { "malformed UTF-8",
          []
          {
              // A lead byte followed by no continuation byte.
              const auto text = propertiesDocument ("<VALUE name=\"x\" val=\"?(\"/>");
              // The character index from indexOf is also the byte offset, because everything
              // before it is ASCII.
              auto bytes = utf8 (text);
              static_cast<char*> (bytes.getData())[text.indexOf ("?(")] = '\xc3';
              return bytes;
          } },
        { "another root", [] { return utf8 ("<TAVRO/>"); } },
        { "not XML", [] { return utf8 ("filterState=abc"); } },
        { "larger than settings can be",
          [] { return utf8 (propertiesDocument ("<VALUE name=\"x\" val=\"" + juce::String::repeatedString ("a", (int) SettingsFile::maxBytes) + "\"/>")); } },
        { "cut short by a full disk", [this] { return truncatedGoodFile (file ("scratch")); } },
        // Plug-in states whose base64 size the framework's decoder would take as negative.
        { "negative state size", [] { return utf8 (propertiesDocument ("<VALUE name=\"filterState\" val=\"-1.AAAA\"/>")); } },
        { "state size past 32 bits", [] { return utf8 (propertiesDocument ("<VALUE name=\"filterState\" val=\"4294967295.AAAA\"/>")); } },
    };

    for (const auto& unreadable : cases)
    {
        SCOPED_TRACE (unreadable.name);
        const auto bytes = unreadable.bytes();
        // The raw bytes are written as they are, so the file holds exactly what each case built.
        ASSERT_TRUE (settingsFile.replaceWithData (bytes.getData(), bytes.getSize()));

        SettingsFile settings (settingsFile);
        EXPECT_EQ (settings.open(), SettingsFile::Opened::setAside);
        EXPECT_EQ (settings.getAllProperties().size(), 0);
        // The unreadable file is moved aside rather than copied: nothing is left at the original
        // path.
        EXPECT_FALSE (settingsFile.exists());

        juce::MemoryBlock kept;
        EXPECT_TRUE (settings.getSetAsideFile().loadFileAsData (kept));
        // The set-aside file keeps every byte of the unreadable one.
        EXPECT_EQ (kept, bytes);
        EXPECT_TRUE (settings.getSetAsideFile().getFileName().contains ("unreadable"));

        // A fresh save must still work after a set-aside; deleting the result means the next case
        // again finds only its own unreadable file.
        fillLikeTheWrapper (settings);
        EXPECT_TRUE (settings.save());
        settingsFile.deleteFile();
    }

    // Every unreadable file is still there, each under its own name.
    EXPECT_EQ (contents().size(), (int) cases.size());
}

// Every kind of value the wrapper keeps, with the characters that need escaping in XML, text
// around markup, and paths as a file chooser gives them back.
TEST_F (SettingsFileTest, ReadsBackEveryValueItWrote)
{
    juce::MemoryBlock state;
    // 256 KiB of seeded random bytes, far larger than the state the other tests use.
    state.setSize (262144);
    juce::Random (11).fillBitsRandomly (state.getData(), state.getSize());

    const std::vector<std::pair<const char*, juce::String>> values {
        { "audioSetup", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"a &lt;b&gt; &amp; &quot;c&quot; 'd'\"><MIDIINPUT name=\"Keys\"/></DEVICESETUP>" },
        { "filterState", state.toBase64Encoding() },
        { "lastStateFile", "/home/user/a<b/state" },
        { "lastStateFile2", "/home/user/state<1>.xml" },
        { "lastStateFile3", "/home/user/<DEVICESETUP/>" },
        { "lastStateFile4", "/home/user/a>b&c\"d'e" },
        { "lastStateFile5", juce::String (juce::CharPointer_UTF8 ("/home/us\xc3\xa9r/\xe6\x9b\xb2 \xf0\x9f\x8e\xb9.state")) },
        { "lastStateFile6", "/home/user/tab\there/line\nbreak/return\rhere" },
        { "markupWithTextAfter", "<a/> and then >" },
        { "spacesAroundMarkup", " <a/> " },
        { "windowX", "-360" },
        { "shouldMuteInput", "1" },
        { "empty", "" },
    };
    SettingsFile writer (settingsFile);
    fillLikeTheWrapper (writer);
    // These values are added to the wrapper's, overwriting its "filterState" and "audioSetup".
    for (const auto& [name, value] : values)
        writer.setValue (name, value);
    ASSERT_TRUE (writer.save());

    SettingsFile reader (settingsFile);
    ASSERT_EQ (reader.open(), SettingsFile::Opened::restored);
    for (const auto& [name, value] : values)
        EXPECT_EQ (reader.getValue (name), value) << name;
    // Beyond the listed values, every other property read back also matches.
    EXPECT_EQ (reader.getAllProperties(), writer.getAllProperties());
    EXPECT_NE (reader.getXmlValue ("audioSetup"), nullptr);
}

TEST_F (SettingsFileTest, NeverReadsNorReplacesWhatIsNoRegularFile)
{
    const auto fifo = file ("fifo.settings");
    // A named pipe, which a read would block on, and a directory holding a file stand at settings
    // paths.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto directory = file ("directory.settings");
    ASSERT_TRUE (directory.getChildFile ("inside").create());

    for (const auto& path : { fifo, directory })
    {
        SCOPED_TRACE (path.getFileName());
        SettingsFile settings (path);
        // Neither path is read, and either one opens as cannotSave.
        EXPECT_EQ (settings.open(), SettingsFile::Opened::cannotSave);
        fillLikeTheWrapper (settings);
        EXPECT_FALSE (settings.canSave());
        EXPECT_FALSE (settings.save());
        // The refused save leaves the changes counted as unsaved.
        EXPECT_TRUE (settings.hasUnsavedChanges());
    }

    struct stat status {};
    ASSERT_EQ (stat (fifo.getFullPathName().toRawUTF8(), &status), 0);
    // The pipe is still a pipe and the directory's content is intact; no set-aside file was
    // created beside either.
    EXPECT_TRUE (S_ISFIFO (status.st_mode));
    EXPECT_TRUE (directory.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (contents(), juce::StringArray (directory.getFileName(), fifo.getFileName()));
}

// A settings file kept elsewhere behind a link stays there when it cannot be read: the file at
// the link's end is set aside beside it, and the fresh settings go through the link.
TEST_F (SettingsFileTest, SetsAsideTheFileBehindALinkAndKeepsTheLink)
{
    // The real file lives in another folder, and the settings path is a symbolic link to it.
    const auto kept = file ("dotfiles").getChildFile ("tavro.settings");
    ASSERT_TRUE (kept.getParentDirectory().createDirectory());
    ASSERT_TRUE (kept.replaceWithText ("not XML"));
    ASSERT_TRUE (kept.createSymbolicLink (settingsFile, false));

    SettingsFile settings (settingsFile);
    EXPECT_EQ (settings.open(), SettingsFile::Opened::setAside);
    // The set-aside file lies beside the link's target, not beside the link.
    EXPECT_EQ (settings.getSetAsideFile().getParentDirectory(), kept.getParentDirectory());
    EXPECT_EQ (settings.getSetAsideFile().loadFileAsString(), juce::String ("not XML"));

    fillLikeTheWrapper (settings);
    ASSERT_TRUE (settings.save());
    EXPECT_TRUE (settingsFile.isSymbolicLink());
    EXPECT_EQ (settingsFile.getLinkedTarget(), kept);
    // The linked target now holds readable settings.
    EXPECT_EQ (SettingsFile (kept).open(), SettingsFile::Opened::restored);
}

TEST_F (SettingsFileTest, AFailedSaveKeepsThePreviousFile)
{
    SettingsFile settings (settingsFile);
    settings.setValue ("windowX", 1);
    ASSERT_TRUE (settings.save());
    const auto previous = settingsFile.loadFileAsString();

    fillLikeTheWrapper (settings);
    {
        // While `fullDisk` exists, the save of the wrapper's values, which need more than 4096
        // bytes, is expected to fail.
        const FileSizeLimit fullDisk (4096);
        EXPECT_FALSE (settings.save());
    }
    EXPECT_TRUE (settings.canSave());
    EXPECT_TRUE (settings.hasUnsavedChanges());
    // The failed save left the previous content unchanged and no partial or temporary file in the
    // folder.
    EXPECT_EQ (settingsFile.loadFileAsString(), previous);
    EXPECT_EQ (contents(), juce::StringArray (settingsFile.getFileName()));

    // Once the limit is gone, the same unsaved changes save normally.
    EXPECT_TRUE (settings.save());
    EXPECT_FALSE (settings.hasUnsavedChanges());
}

} // namespace

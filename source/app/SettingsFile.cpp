#include "SettingsFile.h"
#include "FileReplace.h"
#include "MelodyTree.h"

#include <filesystem>
#include <optional>

namespace tavro
{

namespace
{

// The framework's properties file layout, which earlier releases wrote and read.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

enum class PathKind
{
    missing,
    regularFile,
    other
};

// Decided before the file is opened: opening a FIFO for reading waits for a writer that never
// comes, and a directory or a device is no settings file.
PathKind pathKind (const juce::File& file)
{
    std::error_code error;
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
    if (status.type() == std::filesystem::file_type::not_found)
        return PathKind::missing;
    return ! error && status.type() == std::filesystem::file_type::regular ? PathKind::regularFile : PathKind::other;
}

// The value the wrapper decodes from the framework's base64 into the plug-in state at start.
constexpr const char* pluginStateName = "filterState";

// Markup as the framework's properties file gives it back: one line, no declaration.
juce::String markupText (const juce::XmlElement& markup)
{
    return markup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// The text of a VALUE element: its XML child, else its "val" attribute.
juce::String valueText (const juce::XmlElement& value)
{
    if (const auto* child = value.getFirstChildElement())
        return markupText (*child);
    return value.getStringAttribute (valueAttribute);
}

// The framework's XML parser takes a text for markup only when its first character other than
// white space is '<'; with any other it gives up at once. A path with '<' further on is text.
bool readsAsMarkup (const juce::String& text)
{
    return text.trimStart().startsWithChar ('<');
}

// Values that read as markup may be parsed again later (the wrapper reads its device settings
// back as XML), so they pass the same guards as the file; the plug-in state must be safe for
// the framework's base64 decoder, which the wrapper gives it before the plug-in sees it.
bool isSafeValue (const juce::String& name, const juce::String& text)
{
    if (name == pluginStateName && ! vn::isSafeBase64Text (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;
    return ! readsAsMarkup (text) || vn::parsePersistedXml (text) != nullptr;
}

std::optional<juce::StringPairArray> readValues (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk() || in.readIntoMemoryBlock (bytes, SettingsFile::maxBytes + 1) > (size_t) SettingsFile::maxBytes)
        return {};

    const auto document = vn::parsePersistedXml (vn::persistedText (bytes.getData(), bytes.getSize()));
    if (document == nullptr || ! document->hasTagName (fileTag))
        return {};

    juce::StringPairArray values;
    for (const auto* value : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = value->getStringAttribute (nameAttribute);
        const auto text = valueText (*value);
        if (! isSafeValue (name, text))
            return {};
        if (name.isNotEmpty())
            values.set (name, text);
    }
    return values;
}

// A value is stored as markup, as the framework stores device settings, only when reading it
// back gives exactly the same text; anything else is stored as an attribute, escaped.
std::unique_ptr<juce::XmlElement> markupOf (const juce::String& value)
{
    auto markup = vn::parsePersistedXml (value);
    if (markup != nullptr && markupText (*markup) == value)
        return markup;
    return {};
}

std::unique_ptr<juce::XmlElement> settingsDocument (const juce::StringPairArray& values)
{
    auto document = std::make_unique<juce::XmlElement> (fileTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* value = document->createNewChildElement (valueTag);
        value->setAttribute (nameAttribute, values.getAllKeys()[i]);
        if (auto markup = markupOf (values.getAllValues()[i]))
            value->addChildElement (markup.release());
        else
            value->setAttribute (valueAttribute, values.getAllValues()[i]);
    }
    return document;
}

} // namespace

SettingsFile::SettingsFile (const juce::File& settingsFile) : file (settingsFile)
{
}

SettingsFile::Opened SettingsFile::open()
{
    vn::removeStaleTemporaries (file, staleTemporaryAge);

    const auto kind = pathKind (file);
    if (kind == PathKind::missing)
        return Opened::noFile;

    if (kind == PathKind::regularFile)
    {
        if (auto values = readValues (file))
        {
            const juce::ScopedLock held (getLock());
            getAllProperties() = *values;
            return Opened::restored;
        }
        if (setAsideUnreadableFile())
            return Opened::setAside;
    }

    writable = false;
    return Opened::cannotSave;
}

// Kept under a name that says what it is, for the user to look at or to send in. Behind a link
// the file it leads to is set aside, and the link kept for the fresh file that saving writes.
bool SettingsFile::setAsideUnreadableFile()
{
    const auto unreadable = vn::replacedFile (file);
    if (unreadable == juce::File())
        return false;

    setAside = unreadable.getSiblingFile (unreadable.getFileName() + ".unreadable");
    if (setAside.exists())
        setAside = setAside.getNonexistentSibling (false);
    return unreadable.moveFileTo (setAside);
}

bool SettingsFile::save()
{
    if (! writable)
        return false;

    std::unique_ptr<juce::XmlElement> document;
    {
        const juce::ScopedLock held (getLock());
        document = settingsDocument (getAllProperties());
    }

    const bool saved = file.getParentDirectory().createDirectory().wasOk()
                    && vn::writeThroughTemporary (file, [&document] (juce::OutputStream& out)
                                                  {
                                                      document->writeTo (out);
                                                      return true;
                                                  });
    if (saved)
        unsaved = false;
    return saved;
}

void SettingsFile::propertyChanged()
{
    unsaved = true;
    if (onChange)
        onChange();
}

} // namespace tavro

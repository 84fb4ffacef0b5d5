#include "FileReplace.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vn
{

namespace
{

// As many links in a row as the system itself follows before it reports a loop.
constexpr int mostLinksInAChain = 40;

// A link is trusted when the user running the program or the administrator made it.
bool trustedLink (const struct stat& link)
{
    return link.st_uid == geteuid() || link.st_uid == 0;
}

// The temporary files are named "<name>_temp<hex digits><extension>", the names that earlier
// releases gave them too, so that their leftovers are recognised as well.
const char* const temporaryMark = "_temp";

juce::File newTemporaryBeside (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension() + temporaryMark + juce::String::toHexString (juce::Random().nextInt());
    return file.getParentDirectory().getNonexistentChildFile (name, file.getFileExtension(), false);
}

bool isTemporaryOf (const juce::File& candidate, const juce::File& file)
{
    const auto name = candidate.getFileName();
    const auto start = file.getFileNameWithoutExtension() + temporaryMark;
    const auto end = file.getFileExtension();
    if (! name.startsWith (start) || ! name.endsWith (end) || name.length() <= start.length() + end.length())
        return false;
    return name.substring (start.length(), name.length() - end.length()).containsOnly ("0123456789abcdef");
}

} // namespace

juce::File replacedFile (const juce::File& target)
{
    std::filesystem::path path (target.getFullPathName().toStdString());
    for (int links = 0; links <= mostLinksInAChain; ++links)
    {
        struct stat status {};
        if (lstat (path.c_str(), &status) != 0)
            return errno == ENOENT ? juce::File (path.string()) : juce::File();
        if (! S_ISLNK (status.st_mode))
            return juce::File (path.string());
        if (! trustedLink (status))
            return {};

        std::error_code error;
        const auto destination = std::filesystem::read_symlink (path, error);
        if (error || destination.empty())
            return {};
        path = destination.is_absolute() ? destination : path.parent_path() / destination;
    }
    return {};
}

bool writeThroughTemporary (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    const auto replaced = replacedFile (target);
    if (replaced == juce::File())
        return false;

    const juce::TemporaryFile temporary (replaced, newTemporaryBeside (replaced));
    juce::int64 bytesWritten = 0;
    {
        juce::FileOutputStream out (temporary.getFile(), 32768);
        if (! out.openedOk() || ! write (out))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;

        bytesWritten = out.getPosition();
    }

    // A write that stops short (a full disk, a file size limit) sets no error status: the
    // stream's final flush drops that result. The size of the closed file shows it.
    return temporary.getFile().getSize() == bytesWritten && temporary.overwriteTargetFileWithTemporary();
}

void removeStaleTemporaries (const juce::File& target, juce::RelativeTime age)
{
    const auto replaced = replacedFile (target);
    if (replaced == juce::File())
        return;

    const auto writtenBefore = juce::Time::getCurrentTime() - age;
    for (const auto& candidate : replaced.getParentDirectory().findChildFiles (juce::File::findFiles, false))
        if (isTemporaryOf (candidate, replaced) && ! candidate.isSymbolicLink() && candidate.getLastModificationTime() < writtenBefore)
            candidate.deleteFile();
}

} // namespace vn

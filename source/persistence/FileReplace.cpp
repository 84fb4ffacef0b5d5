#include "FileReplace.h"

namespace vn
{

bool writeThroughTemporary (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    const juce::TemporaryFile temporary (target);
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

} // namespace vn

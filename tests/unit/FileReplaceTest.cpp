// Writing through a temporary file where the target is a symbolic link, and the removal of the
// temporary files that writes stopped half-way leave behind.
#include "FileReplace.h"
#include "PersistenceSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool writeText (const juce::File& target, const char* text)
{
    return vn::writeThroughTemporary (target, [text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); });
}

struct FileReplaceTest : ScratchFolder
{
    juce::File elsewhere = folder.getChildFile ("elsewhere");

    void SetUp() override
    {
        ScratchFolder::SetUp();
        ASSERT_TRUE (elsewhere.createDirectory());
    }

    // A link at `link` (made in the scratch folder) that reads `destination`, relative or not.
    static void makeLink (const juce::File& link, const juce::String& destination)
    {
        ASSERT_EQ (symlink (destination.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
    }

    static juce::String linkText (const juce::File& link) { return link.getNativeLinkedTarget(); }

    static juce::StringArray namesIn (const juce::File& directory)
    {
        juce::StringArray names;
        for (const auto& f : directory.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};

struct LinkShape
{
    const char* name;
    // Makes the links at `start` and names the file that a write must replace.
    std::function<juce::File (FileReplaceTest&, const juce::File& start)> make;
};

TEST_F (FileReplaceTest, WritesThroughLinksToTheFileAtTheirEndAndKeepsTheLinks)
{
    const std::vector<LinkShape> shapes {
        { "absolute link to another folder",
          [] (FileReplaceTest& t, const juce::File& start)
          {
              const auto end = t.elsewhere.getChildFile ("absolute.settings");
              makeLink (start, end.getFullPathName());
              return end;
          } },
        { "relative link",
          [] (FileReplaceTest& t, const juce::File& start)
          {
              makeLink (start, "elsewhere/relative.settings");
              return t.elsewhere.getChildFile ("relative.settings");
          } },
        { "chain of links, each relative to its own folder",
          [] (FileReplaceTest& t, const juce::File& start)
          {
              makeLink (start, "elsewhere/middle");
              makeLink (t.elsewhere.getChildFile ("middle"), "chained.settings");
              return t.elsewhere.getChildFile ("chained.settings");
          } },
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        const auto start = file ("start.settings");
        const auto end = shape.make (*this, start);
        const auto linkBefore = linkText (start);

        for (const bool endExists : { true, false })
        {
            SCOPED_TRACE (endExists ? "over an existing file" : "dangling: the file is made");
            end.deleteFile();
            juce::File keptName;
            if (endExists)
            {
                ASSERT_TRUE (end.replaceWithText ("old"));
                // A second name of the old file keeps the old text only when the new file was
                // moved over the old one rather than written into it: the move is what keeps a
                // crash from leaving half a file.
                keptName = elsewhere.getChildFile ("second name");
                ASSERT_EQ (link (end.getFullPathName().toRawUTF8(), keptName.getFullPathName().toRawUTF8()), 0);
            }
            const auto namesBefore = namesIn (elsewhere);

            ASSERT_TRUE (writeText (start, "new"));
            EXPECT_TRUE (start.isSymbolicLink());
            EXPECT_EQ (linkText (start), linkBefore);
            EXPECT_EQ (end.loadFileAsString(), juce::String ("new"));
            EXPECT_FALSE (end.isSymbolicLink());
            if (endExists)
            {
                EXPECT_EQ (keptName.loadFileAsString(), juce::String ("old"));
            }

            auto expectedNames = namesBefore;
            expectedNames.addIfNotAlreadyThere (end.getFileName());
            expectedNames.sort (false);
            EXPECT_EQ (namesIn (elsewhere), expectedNames);
            keptName.deleteFile();
        }
        start.deleteFile();
        elsewhere.deleteRecursively();
        ASSERT_TRUE (elsewhere.createDirectory());
        EXPECT_EQ (contents(), juce::StringArray ("elsewhere"));
    }
}

TEST_F (FileReplaceTest, RefusesLinksThatLeadNowhereItCanWrite)
{
    const auto start = file ("start.settings");
    const std::vector<std::pair<const char*, std::function<void()>>> shapes {
        { "loop", [&] { makeLink (start, "back"); makeLink (file ("back"), "start.settings"); } },
        { "link to itself", [&] { makeLink (start, "start.settings"); } },
        { "chain longer than the system follows",
          [&]
          {
              makeLink (start, "link0");
              for (int i = 0; i < 45; ++i)
                  makeLink (folder.getChildFile ("link" + juce::String (i)), "link" + juce::String (i + 1));
              ASSERT_TRUE (folder.getChildFile ("link45").replaceWithText ("far"));
          } },
        { "dangling into a folder that is not there", [&] { makeLink (start, "missing/folder/file.settings"); } },
    };

    for (const auto& [name, make] : shapes)
    {
        SCOPED_TRACE (name);
        make();
        const auto namesBefore = contents();
        const auto linkBefore = linkText (start);

        EXPECT_FALSE (writeText (start, "new"));
        EXPECT_TRUE (start.isSymbolicLink());
        EXPECT_EQ (linkText (start), linkBefore);
        EXPECT_EQ (contents(), namesBefore);

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            if (f != elsewhere)
                f.deleteRecursively();
    }
}

// A user's own links are followed; another user's link is not, as the system itself refuses
// to follow one in a shared folder: a write through it could replace any file of ours.
TEST_F (FileReplaceTest, FollowsNoLinkOfAnotherUser)
{
    const auto start = file ("start.settings");
    const auto end = elsewhere.getChildFile ("mine.settings");
    ASSERT_TRUE (end.replaceWithText ("old"));
    makeLink (start, end.getFullPathName());

    const uid_t anotherUser = geteuid() == 0 ? 4242 : 0;
    if (lchown (start.getFullPathName().toRawUTF8(), anotherUser, (gid_t) -1) != 0)
        GTEST_SKIP() << "only root can give a link to another user";

    EXPECT_FALSE (writeText (start, "new"));
    EXPECT_TRUE (start.isSymbolicLink());
    EXPECT_EQ (end.loadFileAsString(), juce::String ("old"));
    EXPECT_EQ (contents(), juce::StringArray ("elsewhere", "start.settings"));
}

// The temporary file of a write to `target`, taken while it is being written and kept after the
// write, as a write killed at that moment leaves it.
juce::File temporaryOfAnInterruptedWrite (const juce::File& target)
{
    const auto directory = vn::replacedFile (target).getParentDirectory();
    const auto before = directory.findChildFiles (juce::File::findFiles, false);
    const auto kept = directory.getChildFile ("kept while written");
    juce::File temporary;
    vn::writeThroughTemporary (target,
                               [&] (juce::OutputStream& out)
                               {
                                   out.writeText ("cut sho", false, false, nullptr);
                                   out.flush();
                                   for (const auto& f : directory.findChildFiles (juce::File::findFiles, false))
                                       if (! before.contains (f))
                                           temporary = f;
                                   temporary.copyFileTo (kept);
                                   return false;
                               });
    EXPECT_FALSE (temporary.exists());
    EXPECT_TRUE (kept.moveFileTo (temporary));
    return temporary;
}

TEST_F (FileReplaceTest, RemovesOnlyTheTemporariesOfItsTargetThatNoWriteCanStillBeWriting)
{
    const auto target = file ("Varnel TAVRO.settings");
    ASSERT_TRUE (target.replaceWithText ("good"));
    const auto age = juce::RelativeTime::minutes (10);
    const auto now = juce::Time::getCurrentTime();
    const auto old = now - juce::RelativeTime::hours (1);

    struct Left
    {
        juce::String name;
        juce::Time written;
        bool removed;
    };
    const std::vector<Left> cases {
        { temporaryOfAnInterruptedWrite (target).getFileName(), old, true },
        { juce::TemporaryFile (target).getFile().getFileName(), old, true }, // as earlier releases named them
        { temporaryOfAnInterruptedWrite (target).getFileName(), now, false }, // another instance writing it now
        { "Varnel TAVRO_temp.settings", old, false },
        { "Varnel TAVRO_tempo.settings", old, false },
        { "Varnel TAVRO_temp1a2b.settings.unreadable", old, false },
        { "Varnel TAVRO_temp1a2b.tavro", old, false },
        { "Another_temp1a2b.settings", old, false },
        { "Varnel TAVRO.settings", old, false },
    };
    ASSERT_NE (cases[0].name, cases[2].name);

    for (const auto& left : cases)
    {
        SCOPED_TRACE (left.name);
        const auto f = folder.getChildFile (left.name);
        ASSERT_TRUE (f.replaceWithText ("cut sho"));
        ASSERT_TRUE (f.setLastModificationTime (left.written));
    }
    // A link named like a temporary is no file of ours, whatever it leads to.
    const auto oldFile = elsewhere.getChildFile ("old");
    ASSERT_TRUE (oldFile.replaceWithText ("someone's"));
    ASSERT_TRUE (oldFile.setLastModificationTime (old));
    makeLink (folder.getChildFile ("Varnel TAVRO_tempabc.settings"), oldFile.getFullPathName());

    vn::removeStaleTemporaries (target, age);

    for (const auto& left : cases)
        EXPECT_NE (folder.getChildFile (left.name).exists(), left.removed) << left.name;
    EXPECT_TRUE (folder.getChildFile ("Varnel TAVRO_tempabc.settings").isSymbolicLink());
    EXPECT_EQ (oldFile.loadFileAsString(), juce::String ("someone's"));
}

// Behind a link, temporaries are made beside the file at its end, so they are looked for there.
TEST_F (FileReplaceTest, RemovesStaleTemporariesBesideTheFileALinkLeadsTo)
{
    const auto start = file ("Varnel TAVRO.settings");
    const auto end = elsewhere.getChildFile ("tavro.settings");
    makeLink (start, end.getFullPathName());
    const auto left = temporaryOfAnInterruptedWrite (start);
    ASSERT_EQ (left.getParentDirectory(), elsewhere);
    ASSERT_TRUE (left.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

    vn::removeStaleTemporaries (start, juce::RelativeTime::minutes (10));
    EXPECT_FALSE (left.exists());
    EXPECT_TRUE (start.isSymbolicLink());
}

} // namespace

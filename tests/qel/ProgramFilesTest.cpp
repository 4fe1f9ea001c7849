// Where a save writes and what it refuses, each on a target made for it in a
// folder of the test's own.
#include "qel/state/ProgramFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class ProgramFilesTest : public ::testing::Test
{
protected:
    ProgramFilesTest()
    {
        m_Folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getNonexistentChildFile("velto-files-" + juce::String(getpid()), "");
        m_Folder.createDirectory();
        // Open to everyone, so that an unprivileged user may make files here.
        chmod(Path(m_Folder), 0777);
    }
    ~ProgramFilesTest() override { m_Folder.deleteRecursively(); }

    static const char* Path(const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

    // The kind of a directory entry itself (a link is a link), 0 when none.
    static mode_t Kind(const juce::File& file)
    {
        struct stat status = {};
        return lstat(Path(file), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
    }

    // Entries in a case's folder and its sub-folder.
    static int Entries(const juce::File& folder)
    {
        const int kWhat = juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles;
        return folder.getNumberOfChildFiles(kWhat) + folder.getChildFile("sub").getNumberOfChildFiles(kWhat);
    }

    juce::File m_Folder;
};

// Runs the function in a child process as the unprivileged user "nobody"
// when this process runs as root (root may write any file); its result, or
// -1 when the child could not become that user.
int RunUnprivileged(const std::function<int()>& function)
{
    if (geteuid() != 0)
        return function();
    const passwd* pUser = getpwnam("nobody");
    if (pUser == nullptr)
        return -1;
    const uid_t uid = pUser->pw_uid;
    const gid_t gid = pUser->pw_gid;
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0)
            _exit(255);
        _exit(function());
    }
    int iStatus = 0;
    if (pid < 0 || waitpid(pid, &iStatus, 0) != pid || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) == 255)
        return -1;
    return WEXITSTATUS(iStatus);
}
}

TEST_F(ProgramFilesTest, SavesFollowLinksAndWriteOnlyRegularFiles)
{
    struct Case
    {
        const char* szWhat;
        std::function<void(const juce::File&)> make;
        const char* szChosen;
        // The file that holds the text afterwards, or null when refused.
        const char* szWritten;
        // Entries the save adds: none, but for a file made where none was.
        int cAdded;
    };
    const auto file = [](const char* szName) {
        return [szName](const juce::File& folder) { folder.getChildFile(szName).replaceWithText("old"); };
    };
    const auto link = [](const char* szName, const char* szTarget, const char* szFile) {
        return [=](const juce::File& folder) {
            if (szFile != nullptr)
                folder.getChildFile(szFile).replaceWithText("old");
            ASSERT_EQ(0, symlink(szTarget, Path(folder.getChildFile(szName))));
        };
    };
    const Case rgCases[] = {
        {"a new name", [](const juce::File&) {}, "new.xml", "new.xml", 1},
        {"a regular file", file("old.xml"), "old.xml", "old.xml", 0},
        {"a link into a sub-folder", link("link.xml", "sub/named.xml", "sub/named.xml"), "link.xml", "sub/named.xml", 0},
        {"a link to a link",
         [](const juce::File& folder) {
             folder.getChildFile("sub/named.xml").replaceWithText("old");
             ASSERT_EQ(0, symlink("sub/named.xml", Path(folder.getChildFile("first.xml"))));
             ASSERT_EQ(0, symlink("../first.xml", Path(folder.getChildFile("sub/second.xml"))));
         },
         "sub/second.xml", "sub/named.xml", 0},
        {"a link to a name not yet made", link("ahead.xml", "sub/later.xml", "sub/other"), "ahead.xml",
         "sub/later.xml", 1},
        {"a loop of links",
         [](const juce::File& folder) {
             ASSERT_EQ(0, symlink("b.xml", Path(folder.getChildFile("a.xml"))));
             ASSERT_EQ(0, symlink("a.xml", Path(folder.getChildFile("b.xml"))));
         },
         "a.xml", nullptr, 0},
        {"a folder", [](const juce::File& folder) { folder.getChildFile("folder.xml").createDirectory(); },
         "folder.xml", nullptr, 0},
        {"a FIFO", [](const juce::File& folder) { ASSERT_EQ(0, mkfifo(Path(folder.getChildFile("fifo.xml")), 0600)); },
         "fifo.xml", nullptr, 0},
        {"a link to a device node", link("device.xml", "/dev/null", nullptr), "device.xml", nullptr, 0},
        {"a missing folder", [](const juce::File&) {}, "missing/new.xml", nullptr, 0},
    };
    for (const Case& c : rgCases)
    {
        SCOPED_TRACE(c.szWhat);
        const juce::File folder = m_Folder.getChildFile(juce::String(c.szWhat).replaceCharacter(' ', '_'));
        ASSERT_TRUE(folder.getChildFile("sub").createDirectory());
        c.make(folder);
        const juce::File chosen = folder.getChildFile(c.szChosen);
        const mode_t kindBefore = Kind(chosen);
        const int cEntriesBefore = Entries(folder);

        EXPECT_EQ(c.szWritten != nullptr, SaveTextFile(chosen, "new"));
        if (c.szWritten != nullptr)
        {
            EXPECT_EQ(juce::String("new"), folder.getChildFile(c.szWritten).loadFileAsString());
            EXPECT_EQ(static_cast<mode_t>(S_IFREG), Kind(folder.getChildFile(c.szWritten)));
        }
        // What was chosen keeps its kind (a link stays a link), and no file
        // is left beside it.
        if (kindBefore != 0)
        {
            EXPECT_EQ(kindBefore, Kind(chosen));
        }
        const int cEntriesAfter = Entries(folder);
        EXPECT_EQ(cEntriesBefore + c.cAdded, cEntriesAfter);
    }
}

// A file the user may not write is refused and kept as it is, though its
// folder would let a new file take its place.
TEST_F(ProgramFilesTest, AFileTheUserMayNotWriteIsRefusedAndKept)
{
    const juce::File file = m_Folder.getChildFile("readonly.xml");
    ASSERT_TRUE(file.replaceWithText("old"));
    ASSERT_EQ(0, chmod(Path(file), 0444));
    EXPECT_EQ(0, RunUnprivileged([&] { return SaveTextFile(file, "new") ? 1 : 0; }));
    EXPECT_EQ(juce::String("old"), file.loadFileAsString());
    struct stat status = {};
    ASSERT_EQ(0, stat(Path(file), &status));
    EXPECT_EQ(0444u, status.st_mode & 0777u);
    EXPECT_EQ(1, m_Folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories));

    // Once the user may write it, it is saved.
    ASSERT_EQ(0, chmod(Path(file), 0666));
    EXPECT_EQ(1, RunUnprivileged([&] { return SaveTextFile(file, "new") ? 1 : 0; }));
    EXPECT_EQ(juce::String("new"), file.loadFileAsString());
}

TEST(ProgramFiles, OnlyRegularFilesAreOpenedAsFiles)
{
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    EXPECT_FALSE(IsRegularFile(folder));
    EXPECT_FALSE(IsRegularFile(juce::File("/dev/zero")));
    EXPECT_FALSE(IsRegularFile(folder.getNonexistentChildFile("velto-missing", ".xml")));
    const juce::TemporaryFile file(".xml");
    ASSERT_TRUE(file.getFile().replaceWithText("<Bank/>"));
    EXPECT_TRUE(IsRegularFile(file.getFile()));
}

// The system's launcher with openers of the test's own on the search path:
// which opener is used, what it is given, and what counts as shown.
#include "qel/log/qel_launcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
class LauncherTest : public ::testing::Test
{
protected:
    LauncherTest()
    {
        m_Folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getNonexistentChildFile("velto-launcher-" + juce::String(getpid()), "");
        m_Folder.createDirectory();
        if (const char* szPath = std::getenv("PATH"))
            m_strOldPath = szPath;
        setenv("PATH", m_Folder.getFullPathName().toRawUTF8(), 1);
    }
    ~LauncherTest() override
    {
        setenv("PATH", m_strOldPath.c_str(), 1);
        m_Folder.deleteRecursively();
    }

    // An opener that writes its arguments, one a line, to a file named after
    // it, then runs the given shell line.
    void AddOpener(const char* szName, const char* szThen)
    {
        const juce::File opener = m_Folder.getChildFile(szName);
        opener.replaceWithText(juce::String("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '")
                                   + Received(szName).getFullPathName() + "'\n" + szThen + "\n",
                               false, false, "\n");
        opener.setExecutePermission(true);
    }
    juce::File Received(const char* szName) const { return m_Folder.getChildFile(juce::String(szName) + ".got"); }

    juce::File m_Folder;
    std::string m_strOldPath;
};
}

TEST_F(LauncherTest, NoOpenerMeansNothingIsShown)
{
    EXPECT_FALSE(LaunchWebPage(juce::URL("https://www.harlun.com/velto?from=Velto")));
    EXPECT_FALSE(LaunchDocument(juce::File("/usr/share/doc/Velto/Velto Manual.html")));
}

// The target is one argument, passed through no shell.
TEST_F(LauncherTest, TheDesktopsOpenerGetsTheTargetAsOneArgument)
{
    AddOpener("xdg-open", "exit 0");
    AddOpener("sensible-browser", "exit 0");
    const juce::File document("/tmp/a 'quoted' $(x) `y`; Manual.html");
    EXPECT_TRUE(LaunchDocument(document));
    EXPECT_EQ(document.getFullPathName() + "\n", Received("xdg-open").loadFileAsString());
    EXPECT_FALSE(Received("sensible-browser").exists());
}

TEST_F(LauncherTest, AnOpenerThatFailsGivesWayToTheNext)
{
    // xdg-open's answer when it finds no application.
    AddOpener("xdg-open", "exit 3");
    AddOpener("sensible-browser", "exit 0");
    EXPECT_TRUE(LaunchWebPage(juce::URL("https://www.harlun.com/velto?from=Velto")));
    EXPECT_EQ(juce::String("https://www.harlun.com/velto?from=Velto\n"),
              Received("sensible-browser").loadFileAsString());

    AddOpener("sensible-browser", "exit 1");
    EXPECT_FALSE(LaunchWebPage(juce::URL("https://www.harlun.com/velto?from=Velto")));
}

// An opener that runs on is the application showing the target, or has
// handed it on: the launch does not wait for it to end.
TEST_F(LauncherTest, AnOpenerStillRunningHasTakenTheTarget)
{
    AddOpener("xdg-open", "exec /bin/sleep 2");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(LaunchWebPage(juce::URL("https://www.harlun.com/velto?from=Velto")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

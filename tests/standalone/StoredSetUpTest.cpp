// The audio set-up and the position the standalone window reads back from the
// preferences are outside input like the rest of the file; and the standalone
// form carries none of the framework's assertions.
#include "StandaloneEnvironment.h"
#include "StandaloneFilterWindow.h"

#include "qel/core/qel_assert.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/log/qel_messagebox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<juce::String> g_vNotices;
std::vector<juce::String> g_vMessages;

void RecordNotice(const juce::String&, const juce::String& strText)
{
    g_vNotices.push_back(strText);
}

void RecordMessage(const juce::String&, const juce::String& strText)
{
    g_vMessages.push_back(strText);
}

class StoredSetUpTest : public ::testing::Test
{
protected:
    StoredSetUpTest()
    {
        SetStandaloneBuild(true);
        g_vNotices.clear();
        g_vMessages.clear();
        m_pfnNoticeBefore = StandaloneFilterWindow::SetNoticeFunction(&RecordNotice);
        m_pfnMessageBefore = SetMessageBoxFunction(&RecordMessage);
    }
    ~StoredSetUpTest() override
    {
        SetMessageBoxFunction(m_pfnMessageBefore);
        StandaloneFilterWindow::SetNoticeFunction(m_pfnNoticeBefore);
        SetStandaloneBuild(false);
    }

    void WritePreferences(const char* szText)
    {
        ASSERT_TRUE(m_Home.GetPreferencesFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(m_Home.GetPreferencesFile().replaceWithText(szText));
    }

    ScopedStandaloneHome m_Home;
    StandaloneFilterWindow::NoticeFunction m_pfnNoticeBefore = nullptr;
    MessageBoxFunction m_pfnMessageBefore = nullptr;
};
} // namespace

// A processing instruction inside the stored set-up, as an element of the
// file or as the text of its value: the window opens on the default devices
// as if no set-up were stored, and its position still holds.
TEST_F(StoredSetUpTest, ASetUpThatDoesNotReadOpensTheDefaultDevices)
{
    const struct
    {
        const char* szName;
        const char* szPreferences;
        size_t cMessages;
        int iWindowX;
    } rgCases[] = {
        {"element", R"(<PROPERTIES><VALUE name="WindowX" val="40"/><VALUE name="WindowY" val="30"/>)"
                    R"(<VALUE name="AudioSetup"><DEVICESETUP deviceType="ALSA"><?p?>x</DEVICESETUP></VALUE>)"
                    R"(</PROPERTIES>)",
         1, -100},
        {"text", R"(<PROPERTIES><VALUE name="WindowX" val="40"/><VALUE name="WindowY" val="30"/>)"
                 R"(<VALUE name="AudioSetup" val="&lt;DEVICESETUP&gt;&lt;?p?&gt;x&lt;/DEVICESETUP&gt;"/>)"
                 R"(</PROPERTIES>)",
         0, 40},
    };
    for (const auto& c : rgCases)
    {
        WritePreferences(c.szPreferences);
        g_vNotices.clear();
        g_vMessages.clear();
        StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
        ASSERT_NE(window.GetFilter(), nullptr) << c.szName;
        // A file that does not read is set aside with a message, shown once
        // the window is up and the loop runs; a set-up that does not read is
        // none, so nothing failed to open.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_EQ(c.cMessages, g_vMessages.size()) << c.szName;
        EXPECT_TRUE(g_vNotices.empty()) << c.szName;
        EXPECT_EQ(window.getName(), StandaloneFilterWindow::NoDeviceTitle("Velto")) << c.szName;
        if (c.iWindowX != -100)
        {
            EXPECT_EQ(window.getX(), c.iWindowX) << c.szName;
        }
    }
}

TEST(StandaloneForm, IsBuiltWithoutAssertions)
{
    int cEvaluated = 0;
    testing::internal::CaptureStderr();
    qel_assert(++cEvaluated == 2);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, cEvaluated);
}

// A stored position puts the window where its title bar lies whole on a
// screen, moved in from where the screen ends; a number no int holds is no
// position at all (centred), and what is stored on closing is where the
// window was.
TEST_F(StoredSetUpTest, AStoredPositionOpensTheWindowOnTheScreen)
{
    const juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const struct
    {
        const char* szX;
        const char* szY;
        // The corner of the screen the window is pushed into (1: the far
        // side), 0 to stay where stored, or -2 to be centred.
        int iCornerX;
        int iCornerY;
        int iX;
        int iY;
    } rgCases[] = {
        {"40", "30", 0, 0, 40, 30},
        {"3000", "2000", 1, 1, 0, 0},
        {"2147483647", "-2147483648", 1, -1, 0, 0},
        {"-3000", "30", -1, 0, 0, 30},
        {"99999999999", "30", -2, -2, 0, 0},
        {"40", "-99999999999", -2, -2, 0, 0},
        {"40abc", "30", -2, -2, 0, 0},
    };
    for (const auto& c : rgCases)
    {
        const juce::String strPreferences = juce::String("<PROPERTIES><VALUE name=\"WindowX\" val=\"") + c.szX
                                          + "\"/><VALUE name=\"WindowY\" val=\"" + c.szY + "\"/></PROPERTIES>";
        WritePreferences(strPreferences.toRawUTF8());
        juce::Rectangle<int> bounds;
        {
            StandaloneFilterWindow window("Velto", juce::Colour(255, 128, 64));
            ASSERT_NE(window.GetFilter(), nullptr);
            bounds = window.getBounds();
        }
        const std::string strCase = std::string(c.szX) + ", " + c.szY;
        if (c.iCornerX == -2)
        {
            EXPECT_EQ(bounds.getCentre(), screen.getCentre()) << strCase;
        }
        else
        {
            const auto Expected = [](int iCorner, int iStored, int iLow, int iHigh) {
                return iCorner == 0 ? iStored : (iCorner < 0 ? iLow : iHigh);
            };
            EXPECT_EQ(bounds.getX(), Expected(c.iCornerX, c.iX, screen.getX(), screen.getRight() - bounds.getWidth()))
                << strCase;
            EXPECT_EQ(bounds.getY(),
                      Expected(c.iCornerY, c.iY, screen.getY(), screen.getBottom() - bounds.getHeight()))
                << strCase;
            EXPECT_TRUE(screen.contains(bounds)) << strCase;
        }
        CPreferencesFile stored(m_Home.GetPreferencesFile());
        ASSERT_TRUE(stored.Load());
        EXPECT_EQ(stored.getValue("WindowX"), juce::String(bounds.getX())) << strCase;
        EXPECT_EQ(stored.getValue("WindowY"), juce::String(bounds.getY())) << strCase;
    }
}

// The title bar lying whole on one screen keeps the window where it is;
// otherwise it goes onto the screen nearest to its title bar, as far in as it
// fits there, its top left first.
TEST(StandaloneWindowPlacement, PutsTheTitleBarWholeOnTheNearestScreen)
{
    const juce::Array<juce::Rectangle<int>> vScreens = {juce::Rectangle<int>(0, 0, 1600, 1000),
                                                         juce::Rectangle<int>(1600, 0, 1280, 1024),
                                                         juce::Rectangle<int>(-1920, -200, 1920, 1080)};
    const int kcyTitleBar = 24;
    const struct
    {
        juce::Rectangle<int> window;
        juce::Point<int> expected;
    } rgCases[] = {
        {{100, 100, 700, 500}, {100, 100}},
        {{900, 500, 700, 500}, {900, 500}},
        {{901, 500, 700, 500}, {900, 500}},
        {{1500, 100, 700, 500}, {1600, 100}},
        {{3000, 2000, 700, 500}, {2180, 524}},
        {{-1000, -150, 700, 500}, {-1000, -150}},
        {{-100, -190, 700, 500}, {0, 0}},
        {{3000, 2000, 2000, 1200}, {1600, 0}},
        {{2147483647, 2147483647, 700, 500}, {2180, 524}},
        {{-2147483647, 2147483647, 700, 500}, {-1920, 380}},
    };
    for (const auto& c : rgCases)
        EXPECT_EQ(StandaloneFilterWindow::VisibleTopLeft(c.window, kcyTitleBar, vScreens), c.expected)
            << c.window.toString();
    EXPECT_EQ(StandaloneFilterWindow::VisibleTopLeft({5000, 5000, 700, 500}, kcyTitleBar, {}),
              juce::Point<int>(5000, 5000));
}

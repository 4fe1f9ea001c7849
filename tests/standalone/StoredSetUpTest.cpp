// The audio set-up the standalone window reads back from the preferences is
// outside input like the rest of the file; and the standalone form carries
// none of the framework's assertions.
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

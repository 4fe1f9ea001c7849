#include "qel/log/CPendingMessage.h"
#include "qel/log/qel_language.h"
#include "qel/log/qel_messagebox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::pair<std::string, std::string>> g_vBoxes;
CPendingMessage* g_pPostFromBox = nullptr;
bool g_bPostFromBoxReturned = false;

void RecordBox(const juce::String& strTitle, const juce::String& strText)
{
    g_vBoxes.emplace_back(strTitle.toStdString(), strText.toStdString());
    // While a box is shown another thread may post: the holder must not be
    // locked meanwhile.
    if (g_pPostFromBox != nullptr)
    {
        auto posted = std::async(std::launch::async, [] { g_pPostFromBox->Post(10008); });
        g_bPostFromBoxReturned = posted.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
}

class MessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_vBoxes.clear();
        g_pPostFromBox = nullptr;
        g_bPostFromBoxReturned = false;
        m_pfnPrevious = SetMessageBoxFunction(&RecordBox);
    }
    void TearDown() override { SetMessageBoxFunction(m_pfnPrevious); }

    MessageBoxFunction m_pfnPrevious = nullptr;
};

std::string Printed(CPendingMessage& pending)
{
    testing::internal::CaptureStdout();
    pending.Report(false);
    return testing::internal::GetCapturedStdout();
}
}

TEST(LanguageStrings, LookUpByIdInTheFrameworkAndProductTables)
{
    struct Case
    {
        int iId;
        const char* szText;
    };
    const Case rgCases[] = {
        {10007, "Program could not be loaded because the specified file does not appear to contain valid program data."},
        {10001, "@@"},
        {10002, "Velto could not be initialised."},
        {10023, "Audio & MIDI Configuration..."},
        {10035, "About Velto"},
        {10038, "The Velto manual could not be found."},
        {10037, "Velto could not start an application to show '@@'."},
        {0, "[language strings]"},
        {10025, nullptr},
        {10040, nullptr},
        {1, nullptr},
        {9999, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : rgCases)
    {
        const char* szText = GetLanguageString(c.iId);
        if (c.szText == nullptr)
            EXPECT_EQ(szText, nullptr) << c.iId;
        else
            EXPECT_STREQ(szText, c.szText) << c.iId;
    }
}

TEST_F(MessagesTest, TheFirstPostWinsAndAReportEmptiesTheHolder)
{
    CPendingMessage pending;
    pending.Post(10005);
    pending.Post(10008);
    pending.Report(true);
    ASSERT_EQ(g_vBoxes.size(), 1u);
    EXPECT_EQ(g_vBoxes[0].first, "Velto");
    EXPECT_EQ(g_vBoxes[0].second, "Program could not be loaded because it was not created for Velto.");

    pending.Report(true);
    EXPECT_EQ(g_vBoxes.size(), 1u);
    EXPECT_EQ(Printed(pending), "");
}

TEST_F(MessagesTest, ArgumentsReplaceEveryToken)
{
    CPendingMessage pending;
    pending.PostWithArgument(10009, "/tmp/100% Bank %s %n.xml");
    EXPECT_EQ(Printed(pending),
              "Program could not be loaded because the specified file '/tmp/100% Bank %s %n.xml' could not be opened.\n");

    pending.PostWithArgument(10001, "x");
    pending.Report(true);
    ASSERT_EQ(g_vBoxes.size(), 1u);
    EXPECT_EQ(g_vBoxes[0].second, "x");

    // Without an argument the text keeps its token.
    pending.Post(10009);
    EXPECT_EQ(Printed(pending),
              "Program could not be loaded because the specified file '@@' could not be opened.\n");

    ShowMessageWithArgument(10001, "a@@b");
    EXPECT_EQ(g_vBoxes.back().second, "a@@b");
}

TEST_F(MessagesTest, IdsWithoutTextShowAndPrintNothing)
{
    CPendingMessage pending;
    pending.Post(10040);
    pending.Report(true);
    pending.Post(42);
    EXPECT_EQ(Printed(pending), "");
    ShowMessage(-3);
    EXPECT_TRUE(g_vBoxes.empty());
}

TEST_F(MessagesTest, TheHolderIsFreeWhileABoxIsShown)
{
    CPendingMessage pending;
    g_pPostFromBox = &pending;
    pending.Post(10007);
    pending.Report(true);
    EXPECT_TRUE(g_bPostFromBoxReturned);
    g_pPostFromBox = nullptr;
    EXPECT_EQ(Printed(pending), "Program could not be loaded\n");
}

TEST_F(MessagesTest, PostsFromManyThreadsKeepOneMessage)
{
    CPendingMessage pending;
    std::vector<std::thread> vThreads;
    for (int i = 0; i < 8; ++i)
        vThreads.emplace_back([&pending, i] {
            for (int j = 0; j < 200; ++j)
                pending.PostWithArgument(10009, juce::String(i));
        });
    for (std::thread& thread : vThreads)
        thread.join();
    const std::string strPrinted = Printed(pending);
    EXPECT_EQ(strPrinted.rfind("Program could not be loaded because the specified file '", 0), 0u);
    EXPECT_EQ(strPrinted.size(), std::string(GetLanguageString(10009)).size() - 2 + 1 + 1);
}

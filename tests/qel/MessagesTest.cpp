#include "qel/log/CPendingMessage.h"
#include "qel/log/qel_language.h"
#include "qel/log/qel_messagebox.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::pair<std::string, std::string>> g_vBoxes;
CPendingMessage* g_pPostFromBox = nullptr;
bool g_bPostFromBoxReturned = false;
// Runs while a box is up, as the user's time with a real box would.
std::function<void()> g_WhileUp;
int g_cUp = 0;
int g_cMostUp = 0;

void RecordBox(const juce::String& strTitle, const juce::String& strText)
{
    g_vBoxes.emplace_back(strTitle.toStdString(), strText.toStdString());
    g_cMostUp = std::max(g_cMostUp, ++g_cUp);
    if (g_WhileUp)
        g_WhileUp();
    --g_cUp;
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
        g_WhileUp = nullptr;
        g_cMostUp = 0;
        m_pfnPrevious = SetMessageBoxFunction(&RecordBox);
        m_Place.emplace();
    }
    void TearDown() override
    {
        // Boxes still waiting go to this test's recorder, not to the next test's.
        m_Place.emplace();
        RunLoop();
        m_Place.reset();
        SetMessageBoxFunction(m_pfnPrevious);
    }

    // What the message loop was asked to run, as a host's idle call runs it.
    static void RunLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

    // The test thread is the message thread; boxes may be shown while the
    // place lives.
    juce::ScopedJuceInitialiser_GUI m_Juce;
    std::optional<CMessageBoxPlace> m_Place;
    MessageBoxFunction m_pfnPrevious = nullptr;
};

std::string Line(int iId)
{
    return std::string("Velto: ") + GetLanguageString(iId) + "\n";
}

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

// Every text reaches standard error when it is asked for; its box waits while
// there is no place for boxes or the thread is inside a host's call, and
// comes once both are over and the loop runs.
TEST_F(MessagesTest, ABoxWaitsForAPlaceAndOutsideHostCalls)
{
    m_Place.reset();
    testing::internal::CaptureStderr();
    ShowMessage(10007);
    EXPECT_EQ(Line(10007), testing::internal::GetCapturedStderr());
    RunLoop();
    EXPECT_TRUE(g_vBoxes.empty());

    m_Place.emplace();
    EXPECT_TRUE(g_vBoxes.empty());
    RunLoop();
    ASSERT_EQ(1u, g_vBoxes.size());
    EXPECT_EQ(GetLanguageString(10007), g_vBoxes[0].second);

    g_vBoxes.clear();
    {
        const CHostCallScope hostCall;
        ShowMessage(10008);
        RunLoop();
        EXPECT_TRUE(g_vBoxes.empty());
    }
    RunLoop();
    ASSERT_EQ(1u, g_vBoxes.size());
    EXPECT_EQ(GetLanguageString(10008), g_vBoxes[0].second);
}

// While a box is up, the loop it runs meets what other threads and the
// message thread asked for meanwhile: nothing is shown inside it; a text that
// is up already is merged into it, others follow it in order, and every one
// of them is on standard error.
TEST_F(MessagesTest, OneBoxAtATime)
{
    g_WhileUp = [] {
        g_WhileUp = nullptr;
        std::thread other([] {
            for (int i = 0; i < 10; ++i)
                ShowMessage(10008);
        });
        other.join();
        ShowMessage(10007);
        ShowMessageWithArgument(10009, "a.xml");
        ShowMessage(10010);
        RunLoop();
    };
    testing::internal::CaptureStderr();
    ShowMessage(10007);
    const std::string strPrinted = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1, g_cMostUp);
    std::vector<std::string> vTexts;
    for (const auto& box : g_vBoxes)
        vTexts.push_back(box.second);
    std::string strNamed = GetLanguageString(10009);
    strNamed.replace(strNamed.find("@@"), 2, "a.xml");
    EXPECT_EQ((std::vector<std::string>{GetLanguageString(10007), GetLanguageString(10008), strNamed,
                                        GetLanguageString(10010)}),
              vTexts);
    std::string strExpected = Line(10007);
    for (int i = 0; i < 10; ++i)
        strExpected += Line(10008);
    strExpected += Line(10007) + "Velto: " + strNamed + "\n" + Line(10010);
    EXPECT_EQ(strExpected, strPrinted);
}

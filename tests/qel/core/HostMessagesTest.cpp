// What the core says never crashes or holds up the host: without a display
// the construction messages go to standard error, and a message raised inside
// a host's call is shown after the call has returned, one box at a time.
#include "CoreFixture.h"

#include "CQELEditor.h"

#include "qel/log/qel_language.h"
#include "qel/log/qel_messagebox.h"
#include "support/ScriptedModal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

namespace
{
// Builds and deletes a core with no display and nowhere to keep preferences,
// in a JUCE of its own; exits with 0 when both went through.
[[noreturn]] void BuildCoreWithoutDisplay()
{
    unsetenv("DISPLAY");
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getNonexistentChildFile("velto-headless-" + juce::String(getpid()), "");
    folder.createDirectory();
    const juce::File blocker = folder.getChildFile("blocker");
    blocker.replaceWithText("a file, not a folder");
    setenv("HOME", blocker.getChildFile("home").getFullPathName().toRawUTF8(), 1);
    SetAllUsersPreferencesFile(blocker.getChildFile("Harlun").getChildFile("Velto.xml"));
    {
        const juce::ScopedJuceInitialiser_GUI juceGui;
        const std::unique_ptr<juce::AudioProcessor> pCore(createPluginFilter());
        // It carries on as a failed core does.
        std::fprintf(stderr, "built %s with %d programs\n", pCore->getName().toRawUTF8(), pCore->getNumPrograms());
    }
    folder.deleteRecursively();
    std::fflush(nullptr);
    _exit(0);
}
}

TEST(HeadlessCore, ConstructionMessagesGoToStandardErrorWithoutADisplay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string strExpected = std::string("Velto: ") + GetLanguageString(10003) + "\nVelto: "
                                  + GetLanguageString(10002) + "\nbuilt Velto with 1 programs\n";
    // The texts hold no pattern characters but dots, which match themselves.
    EXPECT_EXIT(BuildCoreWithoutDisplay(), testing::ExitedWithCode(0), strExpected);
}

namespace
{
// A core with its editor open and the framework's own message box, whose
// modal loop the hook takes: each box records its title and text and whether
// the call was still running when it came.
class HostCallFixture : public CoreFixture
{
protected:
    HostCallFixture()
    {
        m_pfnBefore = SetMessageBoxFunction(nullptr);
        m_Modal.m_ModalLoop = [this](juce::Component& box) {
            // JUCE's alert window reads its title and text to assistive
            // technology through a label: "<title>. <text>".
            juce::String strText;
            for (auto* pChild : box.getChildren())
                if (auto* pLabel = dynamic_cast<juce::Label*>(pChild))
                    strText = pLabel->getText().fromFirstOccurrenceOf(box.getName() + ". ", false, false);
            m_vBoxes.push_back({box.getName().toStdString(), strText.toStdString(), m_bInCall});
            return 0;
        };
        m_pCore = MakeCore();
        m_pEditor.reset(m_pCore->createEditorIfNeeded());
    }

    ~HostCallFixture() override
    {
        CloseCore();
        SetMessageBoxFunction(m_pfnBefore);
    }

    // Marks the boxes that come while the call runs.
    void Call(const std::function<void()>& call)
    {
        m_bInCall = true;
        call();
        m_bInCall = false;
    }

    void CloseCore()
    {
        if (m_pCore != nullptr)
            m_pCore->ReleaseEditor(m_pEditor.get());
        m_pEditor.reset();
        m_pCore.reset();
    }

    struct Box
    {
        std::string strTitle;
        std::string strText;
        bool bDuringCall;
    };

    std::vector<Box> m_vBoxes;
    bool m_bInCall = false;
    MessageBoxFunction m_pfnBefore = nullptr;
    CScriptedModal m_Modal;
    std::unique_ptr<CQELCore> m_pCore;
    std::unique_ptr<juce::AudioProcessorEditor> m_pEditor;
};
}

TEST_F(HostCallFixture, BoxesRaisedInsideAHostCallAreShownAfterItReturns)
{
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
        << "this test opens message boxes: run it under xvfb-run";
    ASSERT_NE(nullptr, m_pEditor);
    const char szNotAChunk[] = "not a chunk";
    const struct
    {
        const char* szName;
        std::function<void()> call;
    } rgCases[] = {
        {"bank chunk", [&] { m_pCore->setStateInformation(szNotAChunk, sizeof szNotAChunk); }},
        {"program chunk", [&] { m_pCore->setCurrentProgramStateInformation(szNotAChunk, sizeof szNotAChunk); }},
        {"program change", [&] { m_pCore->setCurrentProgram(99); }},
    };
    for (const auto& c : rgCases)
    {
        m_vBoxes.clear();
        const int iProgram = m_pCore->getCurrentProgram();
        Call(c.call);
        EXPECT_TRUE(m_vBoxes.empty()) << c.szName;
        EXPECT_EQ(iProgram, m_pCore->getCurrentProgram()) << c.szName;

        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        ASSERT_EQ(1u, m_vBoxes.size()) << c.szName;
        EXPECT_EQ("Velto", m_vBoxes[0].strTitle) << c.szName;
        EXPECT_EQ(GetLanguageString(10008), m_vBoxes[0].strText) << c.szName;
        EXPECT_FALSE(m_vBoxes[0].bDuringCall) << c.szName;
    }

    // A box asked for by the user's own command on the message thread is
    // shown at once, while the command runs.
    m_vBoxes.clear();
    Call([] { ShowMessage(10007); });
    ASSERT_EQ(1u, m_vBoxes.size());
    EXPECT_TRUE(m_vBoxes[0].bDuringCall);
}

// A box posted for later needs nothing of the core that asked for it: the
// host may delete the core first.
TEST_F(HostCallFixture, APostedBoxOutlivesItsCore)
{
    const char szNotAChunk[] = "not a chunk";
    m_pCore->setStateInformation(szNotAChunk, sizeof szNotAChunk);
    CloseCore();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    ASSERT_EQ(1u, m_vBoxes.size());
    EXPECT_EQ(GetLanguageString(10008), m_vBoxes[0].strText);
}

// Ten refused bank chunks from a host's second thread while the editor is
// open: the host's idle call shows one box, whose modal loop (which runs the
// posted messages, as a real one does) meets the other nine merged into it;
// each of the ten is on standard error.
TEST_F(HostCallFixture, RefusedChunksFromAnotherThreadPutUpOneBox)
{
    int cUp = 0;
    int cMostUp = 0;
    const auto record = m_Modal.m_ModalLoop;
    m_Modal.m_ModalLoop = [&](juce::Component& box) {
        cMostUp = std::max(cMostUp, ++cUp);
        const int iResult = record(box);
        RunPostedMessages();
        --cUp;
        return iResult;
    };
    const char szNotAChunk[] = "not a chunk";
    testing::internal::CaptureStderr();
    std::thread host([&] {
        for (int i = 0; i < 10; ++i)
            m_pCore->setStateInformation(szNotAChunk, sizeof szNotAChunk);
    });
    host.join();
    RunPostedMessages();
    const std::string strPrinted = testing::internal::GetCapturedStderr();

    EXPECT_EQ(1, cMostUp);
    ASSERT_EQ(1u, m_vBoxes.size());
    EXPECT_EQ(GetLanguageString(10008), m_vBoxes[0].strText);
    std::string strExpected;
    for (int i = 0; i < 10; ++i)
        strExpected += std::string("Velto: ") + GetLanguageString(10008) + "\n";
    EXPECT_EQ(strExpected, strPrinted);
}

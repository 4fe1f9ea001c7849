// No dialog, box or menu of the core or its editor holds a lock that the
// audio thread takes: while each one is open, a block with a MIDI program
// change comes back at once.
#include "CQELEditor.h"
#include "CoreFixture.h"

#include "qel/editor/CQELProgramName.h"
#include "qel/log/qel_filechooser.h"
#include "qel/log/qel_messagebox.h"
#include "support/ScriptedModal.h"

#include <chrono>
#include <functional>
#include <future>
#include <vector>

namespace
{
// Far longer than a block takes, far shorter than a person keeps a dialog open.
const auto kBlockWait = std::chrono::seconds(2);

// Runs while the scripted file chooser or message box is "open".
std::function<void()> g_WhileOpen;
// The file the scripted chooser answers, as many times as g_cAnswers says;
// then it cancels.
juce::File g_Answer;
int g_cAnswers = 0;

bool ScriptedChooser(const juce::String&, const juce::File&, const juce::String&, bool, juce::File& chosen)
{
    g_WhileOpen();
    chosen = g_Answer;
    return g_cAnswers-- > 0;
}

void ScriptedBox(const juce::String&, const juce::String&)
{
    g_WhileOpen();
}

CQELProgramName* FindProgramName(juce::Component& parent)
{
    for (auto* pChild : parent.getChildren())
    {
        if (auto* pName = dynamic_cast<CQELProgramName*>(pChild))
            return pName;
        if (auto* pName = FindProgramName(*pChild))
            return pName;
    }
    return nullptr;
}

class ModalPathsFixture : public CoreFixture
{
protected:
    ModalPathsFixture()
    {
        m_pCore = MakeCore();
        m_pCore->prepareToPlay(48000.0, 64);
        m_pEditor = dynamic_cast<CQELEditor*>(m_pCore->createEditorIfNeeded());
        m_ChooserBefore = SetFileChooserFunction(&ScriptedChooser);
        SetMessageBoxFunction(&ScriptedBox);
        g_WhileOpen = [this] { m_vPrompt.push_back(BlockReturnsPromptly()); };
        g_cAnswers = 0;
    }
    ~ModalPathsFixture() override
    {
        g_bModalPopupDialogs = false;
        SetFileChooserFunction(m_ChooserBefore);
        g_WhileOpen = nullptr;
        FinishBlocks();
        if (m_pEditor != nullptr)
        {
            m_pCore->ReleaseEditor(m_pEditor);
            delete m_pEditor;
        }
    }

    // One block with a program change, on a thread of its own; whether it
    // returned while the caller waited. A block held by the dialog is
    // waited for once the dialog has closed (FinishBlocks).
    bool BlockReturnsPromptly()
    {
        m_iNextProgram = (m_iNextProgram + 1) % m_pCore->getNumPrograms();
        m_vBlocks.push_back(std::async(std::launch::async, [this, iProgram = m_iNextProgram] {
            juce::AudioBuffer<float> buffer(2, 64);
            buffer.clear();
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::programChange(1, iProgram), 0);
            Process(*m_pCore, buffer, midi);
        }));
        return m_vBlocks.back().wait_for(kBlockWait) == std::future_status::ready;
    }

    void FinishBlocks()
    {
        for (auto& block : m_vBlocks)
            block.wait();
        m_vBlocks.clear();
    }

    std::unique_ptr<CQELCore> m_pCore;
    CQELEditor* m_pEditor = nullptr;
    FileChooserFunction m_ChooserBefore = nullptr;
    int m_iNextProgram = 0;
    // One entry per dialog, box or menu that was open: whether the block came
    // back while it was.
    std::vector<bool> m_vPrompt;
    std::vector<std::future<void>> m_vBlocks;
};
} // namespace

TEST_F(ModalPathsFixture, ABlockWithAProgramChangeReturnsWhileADialogIsOpen)
{
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
        << "this test opens windows: run it under xvfb-run";
    ASSERT_NE(nullptr, m_pEditor);
    CScriptedModal modal;
    modal.m_Menu = [](const juce::PopupMenu&, const juce::PopupMenu::Options&) {
        g_WhileOpen();
        return 0;
    };
    modal.m_ModalLoop = [](juce::Component&) {
        g_WhileOpen();
        return 0;
    };
    const struct
    {
        const char* szWhat;
        std::function<void()> open;
        // The dialogs and boxes it opens.
        int cOpen;
    } rgCases[] = {
        {"open", [&] { m_pCore->HandleCommand(100010, 0); }, 1},
        {"save program", [&] { m_pCore->HandleCommand(100012, 0); }, 1},
        {"save bank", [&] { m_pCore->HandleCommand(100011, 0); }, 1},
        {"save where it cannot write, and the box that says so",
         [&] {
             g_Answer = m_Home.getChildFile("blocker").getChildFile("x.xml");
             g_cAnswers = 1;
             m_pCore->HandleCommand(100012, 0);
         },
         2},
        {"save over a file: the question, declined, and the chooser again",
         [&] {
             g_Answer = m_Home.getChildFile("kept.xml");
             g_Answer.replaceWithText("kept");
             g_cAnswers = 1;
             m_pCore->HandleCommand(100011, 0);
         },
         3},
        {"about box", [&] { m_pCore->HandleCommand(100027, 0); }, 1},
        {"file menu", [&] { m_pCore->HandleCommand(100007, 0); }, 1},
        {"program list", [&] { m_pCore->HandleCommand(100009, 0); }, 1},
        {"store-to menu", [&] { m_pCore->HandleCommand(100004, 0); }, 1},
        {"options menu", [&] { m_pCore->HandleCommand(100016, 0); }, 1},
        {"program name dialog",
         [&] {
             g_bModalPopupDialogs = true;
             CQELProgramName* pName = FindProgramName(*m_pEditor);
             ASSERT_NE(nullptr, pName);
             const auto now = juce::Time::getCurrentTime();
             pName->mouseUp(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {},
                                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, pName,
                                             pName, now, {5.0f, 5.0f}, now, 1, false));
             g_bModalPopupDialogs = false;
         },
         1},
    };
    for (const auto& c : rgCases)
    {
        m_vPrompt.clear();
        c.open();
        // A box asked for inside a command may show once the command is done.
        RunPostedMessages();
        FinishBlocks();
        EXPECT_EQ(std::vector<bool>(static_cast<size_t>(c.cOpen), true), m_vPrompt) << c.szWhat;
    }
}

// What the editor tests share: the widget tests' fake core with programs,
// a tempo, recent files and a log of what reaches the core's state and
// commands; popup menus read and answered through the modal hook; modal loops
// run for real and acted on from inside the loop; and an editor built on the
// fake core.
#pragma once

#include "FakeCore.h"
#include "qel/editor/CQELEditorBase.h"
#include "support/ScriptedModal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class EditorFakeCore : public FakeCore
{
public:
    std::vector<std::string> m_vPrograms{"Init"};
    int m_iCurrentProgram = 0;
    bool m_bModified = false;
    float m_fTempo = 120.0f;
    // Runs inside HandleCommand after the command is logged.
    std::function<void(int, int)> m_OnCommand;
    // "Command 100014 0", "Rename Lead", "Select 2", "Tempo 130".
    std::vector<std::string> m_vLog;

    bool HandleCommand(int iCommand, int iArgument) override;
    int GetProgramCount() override { return static_cast<int>(m_vPrograms.size()); }
    void GetCurrentProgramName(char szName[24]) override;
    int GetCurrentProgram() override { return m_iCurrentProgram; }
    void SetCurrentProgramName(const char* szProgramName) override;
    void GetProgramName(int iIndex, char szName[24]) override;
    bool SelectProgram(int iIndex) override;
    bool IsCurrentProgramModified() override { return m_bModified; }
    float GetTempo() override { return m_fTempo; }
    void SetTempo(float fBeatsPerMinute) override;
};

struct MenuItemInfo
{
    int iID;
    std::string text;
    bool bEnabled;
    bool bSeparator;
};

// The menu's entries in order; separators have id 0 and no text.
std::vector<MenuItemInfo> ReadMenu(const juce::PopupMenu& menu);
// "1 New Bank", "-", "2 (off) Stop MIDI Learn": one line per entry.
std::vector<std::string> DescribeMenu(const juce::PopupMenu& menu);

// Answers every popup menu while it lives: records each menu shown and the
// component it was shown on, and answers m_iChoice.
class ScriptedMenus
{
public:
    ScriptedMenus();

    int m_iChoice = 0;
    // Runs while the menu is "open", before the choice is returned.
    std::function<void()> m_WhileOpen;
    std::vector<std::vector<std::string>> m_vShown;
    std::vector<juce::Component*> m_vTargets;

private:
    CScriptedModal m_Modal;
};

// Runs every modal loop while it lives. Each run posts m_Action for the modal
// component and then runs the real modal loop, which performs it; a safety
// timer ends a loop the action left open with kiLoopTimedOut, so no test can
// hang.
class ScriptedModalLoops
{
public:
    ScriptedModalLoops();

    static constexpr int kiLoopTimedOut = -99;
    std::function<void(juce::Component& modal)> m_Action;
    int m_cRuns = 0;

private:
    CScriptedModal m_Modal;
};

// Windows and modal loops need an X display: under scripts/test.sh the tests
// run on Xvfb. Without one a test fails at once instead of crashing.
#define REQUIRE_DISPLAY()                                                                                    \
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())                      \
        << "this test opens windows: run it under xvfb-run"

// The component of the class inside a dialog window's content.
template <typename T>
T* FindContent(juce::Component& window)
{
    if (auto* pWindow = dynamic_cast<juce::ResizableWindow*>(&window))
        return dynamic_cast<T*>(pWindow->getContentComponent());
    return nullptr;
}

// Runs the message loop a little: what was posted to it runs (a choice made
// in the editor's menus).
void RunPostedMessages();

// An editor base on a fake core, at the product's size.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void MakeEditor();

    template <typename T>
    T* Find(int iWidgetID)
    {
        return dynamic_cast<T*>(m_pEditor->GetWidgetManager().FindWidget(iWidgetID));
    }

    EditorFakeCore m_Core;
    std::unique_ptr<CQELEditorBase> m_pEditor;
};

// A mouse event at (x, y) whose button went down at (xDown, yDown).
juce::MouseEvent DragEvent(juce::Component& widget, float xDown, float yDown, float x, float y);

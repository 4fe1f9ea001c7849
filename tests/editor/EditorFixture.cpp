/*
 * Implements the shared editor fixture. The fake core copies program names into 24-byte buffers
 * and logs each rename, program selection, tempo and command. The menu helpers flatten a popup
 * menu's top-level entries into records or lines. ScriptedMenus and ScriptedModalLoops install
 * functions on a CScriptedModal that answer menus and drive real modal loops. EditorTest resets
 * the process-wide flags before and after each test and rebuilds the editor on demand.
 */
#include "EditorFixture.h"

#include "qel/editor/EditorPlatform.h"

#include <cstring>

// The plug-in core defines this; this program has none.
bool g_bModalPopupDialogs = false;

namespace
{
// Zero-fills all 24 bytes and copies at most 23, so the last byte always ends the string: a
// 30-character name keeps only its first 23.
void CopyName(const std::string& name, char szName[24])
{
    std::memset(szName, 0, 24);
    std::strncpy(szName, name.c_str(), 23);
}
} // namespace

bool EditorFakeCore::HandleCommand(int iCommand, int iArgument)
{
    m_vLog.push_back("Command " + std::to_string(iCommand) + " " + std::to_string(iArgument));
    if (m_OnCommand)
        m_OnCommand(iCommand, iArgument);
    // Every command is reported as handled, whatever its id.
    return true;
}

void EditorFakeCore::GetCurrentProgramName(char szName[24])
{
    // at() throws std::out_of_range if the current index lies outside m_vPrograms.
    CopyName(m_vPrograms.at(static_cast<size_t>(m_iCurrentProgram)), szName);
}

void EditorFakeCore::SetCurrentProgramName(const char* szProgramName)
{
    m_vLog.push_back(std::string("Rename ") + szProgramName);
}

void EditorFakeCore::GetProgramName(int iIndex, char szName[24])
{
    CopyName(m_vPrograms.at(static_cast<size_t>(iIndex)), szName);
}

bool EditorFakeCore::SelectProgram(int iIndex)
{
    m_vLog.push_back("Select " + std::to_string(iIndex));
    return true;
}

void EditorFakeCore::SetTempo(float fBeatsPerMinute)
{
    m_fTempo = fBeatsPerMinute;
    m_vLog.push_back("Tempo " + juce::String(fBeatsPerMinute).toStdString());
}

std::vector<MenuItemInfo> ReadMenu(const juce::PopupMenu& menu)
{
    std::vector<MenuItemInfo> items;
    // The iterator is built without recursion, so only the menu's top-level entries are read.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back({item.itemID, item.text.toStdString(), item.isEnabled, item.isSeparator});
    }
    return items;
}

std::vector<std::string> DescribeMenu(const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    for (const auto& item : ReadMenu(menu))
        lines.push_back(item.bSeparator ? "-"
                                        : std::to_string(item.iID) + (item.bEnabled ? " " : " (off) ") + item.text);
    return lines;
}

ScriptedMenus::ScriptedMenus()
{
    // Stands in for showing a menu: it records the menu and its target, runs m_WhileOpen, and
    // returns m_iChoice as the picked item id.
    m_Modal.m_Menu = [this](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
        m_vShown.push_back(DescribeMenu(menu));
        m_vTargets.push_back(options.getTargetComponent());
        if (m_WhileOpen)
            m_WhileOpen();
        return m_iChoice;
    };
}

namespace
{
// Ends a modal loop that is still running after a few seconds.
class LoopGuard : public juce::Timer
{
public:
    // The modal loop is ended after 5000 ms if the action has not ended it.
    explicit LoopGuard(juce::Component& modal) : m_pModal(&modal) { startTimer(5000); }
    ~LoopGuard() override { stopTimer(); }

    // Stopping first makes the guard fire only once.
    void timerCallback() override
    {
        stopTimer();
        if (m_pModal != nullptr)
            m_pModal->exitModalState(ScriptedModalLoops::kiLoopTimedOut);
    }

private:
    // The SafePointer turns null if the modal component is deleted first, so the timer then does
    // nothing.
    juce::Component::SafePointer<juce::Component> m_pModal;
};
} // namespace

ScriptedModalLoops::ScriptedModalLoops()
{
    // The action is posted before the blocking loop starts, because nothing after that runs until
    // the loop returns. The loop's message dispatch then calls the action once the component is
    // modal. The returned result is the value given to exitModalState, or kiLoopTimedOut.
    m_Modal.m_ModalLoop = [this](juce::Component& modal) {
        ++m_cRuns;
        // The SafePointer skips the action if the component is gone before the message runs.
        juce::MessageManager::callAsync([pModal = juce::Component::SafePointer<juce::Component>(&modal), this] {
            if (pModal != nullptr && m_Action)
                m_Action(*pModal);
        });
        const LoopGuard guard(modal);
        return modal.runModalLoop();
    };
}

void RunPostedMessages()
{
    // Dispatches posted messages for 20 ms, then returns.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

void EditorTest::SetUp()
{
    // Earlier tests change these globals, so each test starts as a non-standalone build on host
    // "TestHost" with inline dialogs.
    g_bModalPopupDialogs = false;
    SetStandaloneBuild(false);
    SetHostProcessNameSource([] { return juce::String("TestHost"); });
}

void EditorTest::TearDown()
{
    // The editor is destroyed before the globals it read are reset.
    m_pEditor.reset();
    SetStandaloneBuild(false);
    SetHostProcessNameSource(nullptr);
    g_bModalPopupDialogs = false;
}

void EditorTest::MakeEditor()
{
    // The old editor goes before the new one is built, so no two editors share m_Core at once.
    m_pEditor.reset();
    m_pEditor = std::make_unique<CQELEditorBase>(m_Core);
    // The product's size, which the root widget then matches.
    m_pEditor->setSize(712, 572);
}

// The button went down at (xDown, yDown) and the current position is (x, y). It is one click with
// no modifiers, and both times are the same instant.
juce::MouseEvent DragEvent(juce::Component& widget, float xDown, float yDown, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &widget, &widget, now,
                            {xDown, yDown}, now, 1, false);
}

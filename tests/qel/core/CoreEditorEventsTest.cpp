// What the core posts to its editor's GUI event queue, and the about box it
// shows over the editor.
#include "CQELEditor.h"
#include "CoreFixture.h"
#include "EditorQueue.h"

#include "qel/editor/CAboutDialogComponent.h"
#include "qel/guievent/qel_editorevents.h"
#include "qel/log/qel_filechooser.h"
#include "support/ScriptedModal.h"

#include <functional>

namespace
{
class EditorEventsFixture : public CoreFixture
{
protected:
    EditorEventsFixture()
    {
        m_pCore = MakeCore();
        m_pEditor = dynamic_cast<CQELEditor*>(m_pCore->createEditorIfNeeded());
        DrainGuiEvents(*m_pEditor->GetGuiEventQueue());
    }
    ~EditorEventsFixture() override
    {
        if (m_pEditor != nullptr)
        {
            m_pCore->ReleaseEditor(m_pEditor);
            delete m_pEditor;
        }
    }

    std::vector<GuiEvent> Posted() { return DrainGuiEvents(*m_pEditor->GetGuiEventQueue()); }

    std::unique_ptr<CQELCore> m_pCore;
    CQELEditor* m_pEditor = nullptr;
};

// What a file chooser does while it is open; it is then cancelled.
std::function<void()> g_WhileChoosing;

bool CancelledChooser(const juce::String&, const juce::File&, const juce::String&, bool, juce::File&)
{
    g_WhileChoosing();
    return false;
}

std::vector<std::pair<int, int>> KindsAndWidgets(const std::vector<GuiEvent>& vEvents)
{
    std::vector<std::pair<int, int>> v;
    for (const GuiEvent& event : vEvents)
        v.emplace_back(event.get, event.iWidgetID);
    return v;
}
} // namespace

// Storing redraws the program name; learn on and off redraw the whole editor
// so every knob shows or hides its controller.
TEST_F(EditorEventsFixture, CommandsPostTheirRedraws)
{
    const struct
    {
        int iCommand;
        int iArgument;
        int iWidget;
    } rgCases[] = {{100003, 0, 100008}, {100004, 3, 100008}, {100017, 0, 100000}, {100018, 0, 100000}};
    for (const auto& c : rgCases)
    {
        EXPECT_TRUE(m_pCore->HandleCommand(c.iCommand, c.iArgument));
        // Storing to another slot also renames the program first.
        std::vector<GuiEvent> vEvents = Posted();
        if (!vEvents.empty() && vEvents.front().get == get_setProgramName)
            vEvents.erase(vEvents.begin());
        EXPECT_EQ((std::vector<std::pair<int, int>>{{get_redrawOnce, c.iWidget}}), KindsAndWidgets(vEvents))
            << c.iCommand;
        for (const GuiEvent& event : vEvents)
            EXPECT_FALSE(event.bDeferrable);
    }
    m_pCore->HandleCommand(100017, 0);
    EXPECT_TRUE(m_pCore->IsMidiLearnActive());
    m_pCore->HandleCommand(100018, 0);
    EXPECT_FALSE(m_pCore->IsMidiLearnActive());
}

// A stored program is unmodified: the first change after storing redraws the
// program name once, to show its modified mark, and later ones do not.
TEST_F(EditorEventsFixture, FirstChangeAfterStoringRedrawsTheNameOnce)
{
    const std::vector<std::pair<int, int>> vNameRedraw = {{get_redrawOnce, 100008}};
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        EXPECT_TRUE(m_pCore->HandleCommand(100003, 0));
        Posted();
        EXPECT_FALSE(m_pCore->IsCurrentProgramModified());
        m_pCore->getParameters()[tp_mix]->setValue(0.25f + 0.5f * static_cast<float>(iRound));
        EXPECT_EQ(vNameRedraw, KindsAndWidgets(Posted())) << iRound;
        m_pCore->getParameters()[tp_mix]->setValue(0.125f);
        m_pCore->getParameters()[tp_gain]->setValue(0.5f + 0.25f * static_cast<float>(iRound));
        EXPECT_TRUE(Posted().empty()) << iRound;
        EXPECT_TRUE(m_pCore->IsCurrentProgramModified());
    }
}

// A block with MIDI flashes the MIDI indicator: lit image, idle image, steps.
TEST_F(EditorEventsFixture, MidiBlockFlashesTheIndicator)
{
    m_pCore->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer none;
    Process(*m_pCore, buffer, none);
    EXPECT_TRUE(Posted().empty());

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 10);
    Process(*m_pCore, buffer, midi);
    const std::vector<GuiEvent> vEvents = Posted();
    ASSERT_EQ(1u, vEvents.size());
    EXPECT_EQ(get_flashimage, vEvents[0].get);
    EXPECT_EQ(100024, vEvents[0].iWidgetID);
    EXPECT_EQ(10001, GetPayloadInt(vEvents[0], kFlashImageA));
    EXPECT_EQ(10002, GetPayloadInt(vEvents[0], kFlashImageB));
    EXPECT_EQ(5, GetPayloadInt(vEvents[0], kFlashStepCount));
}

// Only the kinds an editor performs are posted; a payload longer than the
// event's is cut to it; an editor without the queue takes nothing.
TEST_F(EditorEventsFixture, PostingChecksKindEditorAndPayloadSize)
{
    EXPECT_FALSE(PostEditorEvent(m_pEditor, static_cast<GuiEventType>(99), 1));
    EXPECT_FALSE(PostEditorEvent(m_pEditor, get_none, 1));
    EXPECT_FALSE(PostEditorEvent(nullptr, get_redrawOnce, 1));
    struct CPlainEditor : juce::AudioProcessorEditor
    {
        explicit CPlainEditor(juce::AudioProcessor& core) : juce::AudioProcessorEditor(core) {}
    } plain(*m_pCore);
    EXPECT_FALSE(PostEditorEvent(&plain, get_redrawOnce, 1));
    EXPECT_TRUE(Posted().empty());

    std::vector<uint8_t> vLong(kGuiEventPayloadSize + 40, 0xab);
    EXPECT_TRUE(PostEditorEvent(m_pEditor, get_redrawOnce, 7, vLong.data(), static_cast<int>(vLong.size())));
    const std::vector<GuiEvent> vEvents = Posted();
    ASSERT_EQ(1u, vEvents.size());
    EXPECT_EQ(0xab, vEvents[0].rgbPayload[kGuiEventPayloadSize - 1]);
}

// An editor deleted without being released, as JUCE's plug-in wrappers delete
// it, lets the core go as it is destroyed, like one its holder released: the
// core's paths to an editor (parameters, programs, MIDI, forwarded commands)
// find none until the next editor opens, which they reach again.
TEST_F(EditorEventsFixture, AClosedEditorIsNoLongerReached)
{
    const int kiForwardedCommand = 123456;
    m_pCore->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    for (const bool bReleased : {true, false})
    {
        SCOPED_TRACE(bReleased ? "released, then deleted" : "deleted only");
        EXPECT_EQ(m_pEditor, m_pCore->GetAttachedEditor());
        if (bReleased)
            m_pCore->ReleaseEditor(m_pEditor);
        delete m_pEditor;
        m_pEditor = nullptr;
        EXPECT_EQ(nullptr, m_pCore->GetAttachedEditor());
        EXPECT_EQ(nullptr, m_pCore->getActiveEditor());

        m_pCore->getParameters()[0]->setValueNotifyingHost(0.25f);
        m_pCore->setCurrentProgram(1);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::programChange(1, 2), 0);
        Process(*m_pCore, buffer, midi);
        EXPECT_FALSE(m_pCore->HandleCommand(kiForwardedCommand, 0));

        m_pEditor = dynamic_cast<CQELEditor*>(m_pCore->createEditorIfNeeded());
        ASSERT_NE(nullptr, m_pEditor);
        EXPECT_EQ(m_pEditor, m_pCore->GetAttachedEditor());
        m_pCore->getParameters()[0]->setValueNotifyingHost(0.75f);
        EXPECT_EQ(1, m_pEditor->m_cParameterChanges.load());
        EXPECT_TRUE(m_pCore->HandleCommand(kiForwardedCommand, 0));
        EXPECT_EQ(std::vector<int>{kiForwardedCommand}, m_pEditor->m_vCommands);
    }
}

// The about box draws from its own copies of the images: the host may close
// the editor while the box is open, and the box and the core go on safely.
TEST_F(EditorEventsFixture, AboutBoxOutlivesTheEditorItWasOpenedOver)
{
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
        << "this test opens a window: run it under xvfb-run";
    int cRuns = 0;
    juce::String strTitle;
    CScriptedModal modal;
    modal.m_ModalLoop = [&](juce::Component& window) {
        ++cRuns;
        strTitle = window.getName();
        auto* pWindow = dynamic_cast<juce::ResizableWindow*>(&window);
        auto* pAbout = pWindow != nullptr ? dynamic_cast<CAboutDialogComponent*>(pWindow->getContentComponent())
                                          : nullptr;
        EXPECT_NE(nullptr, pAbout);
        if (pAbout == nullptr)
            return 0;
        EXPECT_TRUE(pAbout->GetLabel().getText().contains("Audio engine 1.2.5"));
        // The loop runs outside the editor-use guard, so closing the editor
        // does not wait for the box.
        EXPECT_EQ(0, m_pCore->GetEditorUseCount());
        m_pCore->ReleaseEditor(m_pEditor);
        delete m_pEditor;
        m_pEditor = nullptr;
        const juce::Image image = pAbout->createComponentSnapshot(pAbout->getLocalBounds());
        EXPECT_TRUE(image.isValid());
        return 1;
    };
    EXPECT_TRUE(m_pCore->HandleCommand(100027, 0));
    EXPECT_EQ(1, cRuns);
    EXPECT_EQ(juce::String("About Velto"), strTitle);
    EXPECT_EQ(0, m_pCore->GetEditorUseCount());

    // Without an editor there is no box.
    EXPECT_TRUE(m_pCore->HandleCommand(100027, 0));
    EXPECT_EQ(1, cRuns);
}

// Chosen from the toolbar's menus, the about box and the file choosers open
// once the command that opened the menu has returned and let the editor-use
// guard go: a host closing the editor while one is open finds no thread
// inside the guard, so the processor forgets the editor at once, and audio
// blocks wait for nothing.
TEST_F(EditorEventsFixture, DialogsChosenFromMenusRunOutsideTheEditorUseGuard)
{
    ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty())
        << "this test opens a window: run it under xvfb-run";
    int cDialogs = 0;
    int cUsersWhileOpen = -1;
    const auto closeTheEditor = [&] {
        ++cDialogs;
        cUsersWhileOpen = m_pCore->GetEditorUseCount();
        m_pCore->ReleaseEditor(m_pEditor);
        delete m_pEditor;
        m_pEditor = nullptr;
    };
    g_WhileChoosing = closeTheEditor;
    CScriptedModal modal;
    modal.m_ModalLoop = [&](juce::Component&) {
        closeTheEditor();
        return 1;
    };
    const FileChooserFunction chooserBefore = SetFileChooserFunction(&CancelledChooser);

    const struct
    {
        const char* szWhat;
        int iMenuButton;
        int iItem;
    } rgCases[] = {{"about box", 100016, 4}, {"open", 100007, 3}, {"save bank", 100007, 4}, {"save program", 100007, 5}};
    for (const auto& c : rgCases)
    {
        if (m_pEditor == nullptr)
            m_pEditor = dynamic_cast<CQELEditor*>(m_pCore->createEditorIfNeeded());
        ASSERT_NE(nullptr, m_pEditor);
        cDialogs = 0;
        cUsersWhileOpen = -1;
        {
            CScriptedModal menu;
            menu.m_Menu = [&c](const juce::PopupMenu&, const juce::PopupMenu::Options&) { return c.iItem; };
            // The toolbar button's path: the core hands the command to the editor.
            EXPECT_TRUE(m_pCore->HandleCommand(c.iMenuButton, 0)) << c.szWhat;
        }
        EXPECT_EQ(0, cDialogs) << c.szWhat;
        for (int i = 0; i < 100 && cDialogs == 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        EXPECT_EQ(1, cDialogs) << c.szWhat;
        EXPECT_EQ(0, cUsersWhileOpen) << c.szWhat;
        EXPECT_EQ(nullptr, m_pEditor) << c.szWhat;
    }
    SetFileChooserFunction(chooserBefore);
    g_WhileChoosing = nullptr;
}

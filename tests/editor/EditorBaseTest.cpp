// The editor base: construction, widgets by kind, reports from the core,
// GUI events and the timer's rhythm, and Detach.
#include "EditorFixture.h"
#include "qel/editor/CQELProgramName.h"
#include "qel/editor/EditorIds.h"
#include "qel/editor/EditorPlatform.h"
#include "qel/gui/FrameworkImages.h"
#include "qel/guievent/GuiEvent.h"
#include "qel/widget/CQELCommand.h"
#include "qel/widget/CQELRotary.h"
#include "qel/widget/WidgetKind.h"

#include "WidgetRig.h"


// Builds one editor and checks what its constructor does. Every entry of g_rgFrameworkImages is
// registered at its listed width and height. The root widget is a direct child sized to the
// editor. The program field already holds the fake core's first name.
TEST_F(EditorTest, ConstructionLoadsTheImagesBuildsTheToolbarAndSizesTheRoot)
{
    MakeEditor();
    for (const auto& info : g_rgFrameworkImages)
    {
        const juce::Image* pImage = m_pEditor->GetImageManager()->FindImage(info.iID);
        ASSERT_NE(pImage, nullptr) << info.iID;
        EXPECT_EQ(pImage->getWidth(), info.iWidth);
        EXPECT_EQ(pImage->getHeight(), info.iHeight);
    }
    auto* pRoot = Find<CQELWidget>(EditorIds::kiWidgetRoot);
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->getParentComponent(), m_pEditor.get());
    EXPECT_EQ(pRoot->getBounds(), juce::Rectangle<int>(0, 0, 712, 572));
    // Resizing the editor after construction resizes the root with it, so the root follows the
    // editor's bounds rather than keeping the 712 by 572 it started with.
    m_pEditor->setSize(400, 300);
    EXPECT_EQ(pRoot->getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
    EXPECT_NE(Find<CQELProgramName>(EditorIds::kiWidgetProgramName), nullptr);
    // The program field read its name from the core.
    EXPECT_EQ(Find<CQELProgramName>(EditorIds::kiWidgetProgramName)->GetProgramName(), "Init");

    const juce::Image image = PaintWidget(*m_pEditor);
    // The editor fills the area no widget covers with kBackgroundColour; the test reads it at
    // (200, 200).
    EXPECT_EQ(image.getPixelAt(200, 200).getARGB(), CQELEditorBase::kBackgroundColour);
}

// AddImage must decode the bytes. A 17-byte text buffer (sizeof counts the closing zero) and a
// null buffer of size 0 both return false. The failed call leaves id 1 empty, so the later valid 7
// by 5 PNG is what FindImage then returns.
TEST_F(EditorTest, AddImageRefusesDataThatIsNoImage)
{
    MakeEditor();
    const char bytes[] = "not a PNG at all";
    EXPECT_FALSE(m_pEditor->AddImage(1, bytes, sizeof bytes));
    EXPECT_EQ(m_pEditor->GetImageManager()->FindImage(1), nullptr);
    EXPECT_FALSE(m_pEditor->AddImage(1, nullptr, 0));

    juce::MemoryOutputStream png;
    // A transparent 7 by 5 ARGB image encoded in memory by JUCE's PNG writer.
    juce::PNGImageFormat().writeImageToStream(juce::Image(juce::Image::ARGB, 7, 5, true), png);
    EXPECT_TRUE(m_pEditor->AddImage(1, png.getData(), static_cast<int>(png.getDataSize())));
    ASSERT_NE(m_pEditor->GetImageManager()->FindImage(1), nullptr);
    EXPECT_EQ(m_pEditor->GetImageManager()->FindImage(1)->getWidth(), 7);
}

// Only the exact host name "AU Lab" turns g_bModalPopupDialogs on, whatever its value was.
// Different case, a longer name or another host leaves the flag as it was set before construction.
TEST_F(EditorTest, TheAULabHostForcesModalDialogsOtherHostsKeepThePreference)
{
    struct Case
    {
        const char* szHost;
        bool bBefore;
        bool bAfter;
    };
    const Case cases[] = {
        {"AU Lab", false, true}, {"AU Lab", true, true}, {"au lab", false, false},
        {"AU Lab 2", false, false}, {"Ardour", true, true},
    };
    for (const auto& c : cases)
    {
        SetHostProcessNameSource([&c] { return juce::String(c.szHost); });
        g_bModalPopupDialogs = c.bBefore;
        // The flag is decided while the editor is constructed, so each case sets the host name and
        // flag first and then builds a new editor.
        MakeEditor();
        EXPECT_EQ(g_bModalPopupDialogs, c.bAfter) << c.szHost << " " << c.bBefore;
    }
}

// An unbound widget reports parameter index 0, yet a change to parameter 0 leaves it alone. A
// rotary asked for 100 by 100 keeps its own 48 by 68 at the requested position. A refused request
// returns null and registers nothing.
TEST_F(EditorTest, CreateWidgetBindsOnlyARealParameterAndKeepsNaturalSizes)
{
    MakeEditor();
    auto* pFree = dynamic_cast<CQELRotary*>(m_pEditor->CreateVisibleWidget(
        EditorIds::kiWidgetRoot, wk_rotary, 501, EditorIds::kiParameterUnbound, 10, 40, 100, 100));
    auto* pBound = dynamic_cast<CQELRotary*>(
        m_pEditor->CreateHiddenWidget(EditorIds::kiWidgetRoot, wk_rotary, 502, 5, 70, 40, 100, 100));
    ASSERT_NE(pFree, nullptr);
    ASSERT_NE(pBound, nullptr);
    EXPECT_EQ(pFree->GetParameterIndex(), 0);
    EXPECT_EQ(pBound->GetParameterIndex(), 5);
    EXPECT_EQ(pFree->getBounds(), juce::Rectangle<int>(10, 40, 48, 68));
    EXPECT_TRUE(pFree->isVisible());
    EXPECT_FALSE(pBound->isVisible());

    // The fourth argument becomes the widget's value: 0.75 reaches the knob bound to parameter 5,
    // while the third argument, 3.0, shows up in neither widget.
    m_pEditor->ParameterChanged(0, 5, 3.0f, 0.75f);
    EXPECT_FLOAT_EQ(pBound->GetValue(), 0.75f);
    EXPECT_FLOAT_EQ(pFree->GetValue(), 0.0f);
    m_pEditor->ParameterChanged(0, 0, 3.0f, 0.25f);
    EXPECT_FLOAT_EQ(pFree->GetValue(), 0.0f);

    // Kind 11 with parameter 9999 is refused, and nothing is left under widget id 503.
    EXPECT_EQ(m_pEditor->CreateVisibleWidget(EditorIds::kiWidgetRoot, 11, 503, 9999, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(m_pEditor->GetWidgetManager().FindWidget(503), nullptr);
}

// ShowWidget and ProgramNameChanged only queue their work. Right after them the command is still
// visible and the field still reads "Init"; one timerCallback applies both.
TEST_F(EditorTest, ShowWidgetAndTheProgramNameArriveWithTheNextTick)
{
    MakeEditor();
    auto* pCommand = dynamic_cast<CQELCommand*>(m_pEditor->CreateVisibleWidget(
        EditorIds::kiWidgetRoot, wk_command, 601, EditorIds::kiParameterUnbound, 0, 30, 20, 20));
    m_pEditor->ShowWidget(601, false);
    // A name longer than the payload, with a two-byte character across byte 127.
    std::string name(126, 'a');
    // Bytes 0 to 125 are 'a', and the two bytes of é sit at 126 and 127. The name that arrives is
    // the 126 'a's alone, so the character that would be split is dropped whole.
    name += "\xc3\xa9 tail";
    // The name is accepted (true) even though it appears only after the next tick.
    EXPECT_TRUE(m_pEditor->ProgramNameChanged(name.c_str()));
    EXPECT_TRUE(pCommand->isVisible());
    EXPECT_EQ(Find<CQELProgramName>(EditorIds::kiWidgetProgramName)->GetProgramName(), "Init");

    m_pEditor->timerCallback();
    EXPECT_FALSE(pCommand->isVisible());
    EXPECT_EQ(Find<CQELProgramName>(EditorIds::kiWidgetProgramName)->GetProgramName(),
              juce::String(std::string(126, 'a')));
    // The DSP meter's repeated redraw stays queued.
    EXPECT_EQ(m_pEditor->GetGuiEventQueue()->GetEventCount(), 1);
}

// A new editor first ticks after 10 ms and switches to 100 ms after that tick. Once a deferrable
// event stays queued it ticks every 25 ms. It then performs deferrable events only on the tick
// that starts in phase 0, while plain events go on every tick.
TEST_F(EditorTest, TheTimerTicksAfter10ThenEvery100OrEvery25WhileDeferrableEventsWait)
{
    MakeEditor();
    EXPECT_TRUE(m_pEditor->isTimerRunning());
    EXPECT_EQ(m_pEditor->getTimerInterval(), 10);
    m_pEditor->timerCallback();
    EXPECT_EQ(m_pEditor->getTimerInterval(), 100);

    const auto addCommand = [this](int iWidgetID) {
        return m_pEditor->CreateVisibleWidget(EditorIds::kiWidgetRoot, wk_command, iWidgetID,
                                              EditorIds::kiParameterUnbound, 0, 30, 20, 20);
    };
    CQELWidget* pDeferred = addCommand(701);
    CQELWidget* pPrompt = addCommand(702);
    auto& queue = *m_pEditor->GetGuiEventQueue();
    const auto deferrableHide = [](int iWidgetID) {
        GuiEvent* pEvent = CreateShowEvent(iWidgetID, false);
        pEvent->bDeferrable = true;
        return pEvent;
    };

    // A deferrable event posted while none waits is performed on the next
    // tick, which then finds none left and keeps the 100 ms rhythm.
    queue.PushEvent(deferrableHide(701));
    m_pEditor->timerCallback();
    EXPECT_FALSE(pDeferred->isVisible());
    EXPECT_EQ(m_pEditor->getTimerInterval(), 100);
    // Made visible again so the hide queued later can be seen to take effect.
    pDeferred->setVisible(true);

    // A deferrable repeated redraw of a missing widget stays queued for good:
    // from now on the editor ticks every 25 ms, in phases 1, 2, 3, 0, ...
    auto* pRepeat = new GuiEvent(799, get_redrawRepeat);
    pRepeat->bDeferrable = true;
    queue.PushEvent(pRepeat);
    m_pEditor->timerCallback();
    EXPECT_EQ(m_pEditor->getTimerInterval(), 25);

    queue.PushEvent(deferrableHide(701));
    queue.PushEvent(CreateShowEvent(702, false));
    // Ticks starting in phases 1, 2 and 3 hold the deferrable event; the
    // plain one goes at once; the tick starting in phase 0 performs it.
    const bool rgDeferredVisibleAfter[] = {true, true, true, false};
    for (int iTick = 0; iTick < 4; ++iTick)
    {
        m_pEditor->timerCallback();
        EXPECT_EQ(m_pEditor->getTimerInterval(), 25) << iTick;
        EXPECT_FALSE(pPrompt->isVisible()) << iTick;
        EXPECT_EQ(pDeferred->isVisible(), rgDeferredVisibleAfter[iTick]) << iTick;
    }
}

// With false, dispatch leaves only the meter's repeated redraw. With true it returns true and
// leaves three events queued in the order they were pushed: the meter's redraw, the repeat for 801
// and the deferrable show of 802.
TEST_F(EditorTest, DispatchPerformsEverythingAndKeepsWhatMustStayInItsOrder)
{
    MakeEditor();
    auto& queue = *m_pEditor->GetGuiEventQueue();
    m_pEditor->DispatchGuiEvents(false);
    EXPECT_EQ(queue.GetEventCount(), 1); // the DSP meter's repeated redraw
    queue.PushEvent(new GuiEvent(801, get_redrawRepeat));
    GuiEvent* pHeld = CreateShowEvent(802, true);
    pHeld->bDeferrable = true;
    queue.PushEvent(pHeld);
    EXPECT_TRUE(m_pEditor->DispatchGuiEvents(true));
    std::vector<int> vOrder;
    GuiEvent* pEvent = nullptr;
    while (queue.PopEvent(pEvent))
    {
        vOrder.push_back(pEvent->iWidgetID);
        // Popping hands each event to the caller, so the test deletes it.
        delete pEvent;
    }
    EXPECT_EQ(vOrder, (std::vector<int>{EditorIds::kiWidgetCPUMeter, 801, 802}));
}

// After Detach no widget action reaches the core. Calls and log are cleared first, so only what
// follows Detach is counted. Menu commands still run, but with nothing read from the core.
TEST_F(EditorTest, DetachDropsTheCoreFromTheEditorAndEveryWidget)
{
    MakeEditor();
    auto* pKnob = dynamic_cast<CQELRotary*>(
        m_pEditor->CreateVisibleWidget(EditorIds::kiWidgetRoot, wk_rotary, 901, 3, 10, 40, 0, 0));
    m_pEditor->Detach();
    m_Core.ClearCalls();
    m_Core.m_vLog.clear();

    pKnob->mouseDown(MouseAt(*pKnob, 20, 20));
    pKnob->mouseUp(MouseAt(*pKnob, 20, 20));
    auto* pStore = Find<CQELCommand>(EditorIds::kiWidgetStore);
    pStore->mouseUp(MouseAt(*pStore, 2, 2));
    EXPECT_TRUE(m_Core.Calls().empty());
    EXPECT_TRUE(m_Core.m_vLog.empty());

    // Menus shown from here on are answered with choice 0.
    ScriptedMenus menus;
    // File and Options fall through to the product's hook (false here); the
    // other two menus count as handled.
    EXPECT_FALSE(m_pEditor->HandleCommand(EditorIds::kiWidgetFile, 0));
    EXPECT_FALSE(m_pEditor->HandleCommand(EditorIds::kiWidgetOptions, 0));
    EXPECT_TRUE(m_pEditor->HandleCommand(EditorIds::kiWidgetStoreTo, 0));
    EXPECT_TRUE(m_pEditor->HandleCommand(EditorIds::kiWidgetProgramList, 0));
    // Store To is not shown at all; the program list is shown empty.
    ASSERT_EQ(menus.m_vShown.size(), 1u);
    // The one menu shown is the program list, and it has no entries because the detached editor
    // reads no programs.
    EXPECT_TRUE(menus.m_vShown[0].empty());
    // An id the editor does not know returns false.
    EXPECT_FALSE(m_pEditor->HandleCommand(123456, 0));
    // Once detached, the field shows number 0 but keeps the last name it was given.
    EXPECT_EQ(Find<CQELProgramName>(EditorIds::kiWidgetProgramName)->GetDisplayText(), "0. Init");
}

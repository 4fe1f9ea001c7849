// The GUI event queue: coalescing, payloads, and the steps the editor
// performs per kind.
#include "qel/guievent/CGuiEventQueue.h"
#include "qel/guievent/GuiEventSteps.h"
#include "qel/guievent/IGuiEventHandler.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELVUMeter.h"
#include "qel/widget/CWidgetManager.h"

#include "FakeCore.h"
#include "WidgetRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Pops until the queue reports empty; the caller then owns every returned event and must delete
// it.
std::vector<GuiEvent*> Drain(CGuiEventQueue& queue)
{
    std::vector<GuiEvent*> events;
    GuiEvent* pEvent = nullptr;
    while (queue.PopEvent(pEvent))
        events.push_back(pEvent);
    return events;
}

void DeleteAll(std::vector<GuiEvent*>& events)
{
    for (auto* pEvent : events)
        delete pEvent;
    events.clear();
}

// A registry with a root container (id 1) holding the widget under test.
struct Panel
{
    // Registers the root container as id 1 under parent 0, then the widget under root 1 at (x, y)
    // with size 20 by 20, so PerformGuiEvent can find both by id.
    explicit Panel(CQELWidget* pWidget, int x = 0, int y = 0)
    {
        root.SetWidgetID(1);
        root.setBounds(0, 0, 200, 200);
        widgets.AddWidget(&root, 0, 0, 0, 200, 200, true);
        widgets.AddWidget(pWidget, 1, x, y, 20, 20, true);
    }
    CQELContainer root;
    CWidgetManager widgets;
};
} // namespace

// Events merge when widget and kind both match: the second (5, redrawOnce) joins the first, while
// (5, redrawRepeat) differs in kind and is queued, leaving three.
TEST(GuiEventQueue, OneEventPerWidgetAndKindInPostingOrder)
{
    CGuiEventQueue queue;
    EXPECT_TRUE(queue.PushEvent(new GuiEvent(5, get_redrawOnce)));
    EXPECT_TRUE(queue.PushEvent(new GuiEvent(6, get_redrawOnce)));
    EXPECT_TRUE(queue.PushEvent(new GuiEvent(5, get_redrawOnce)));
    EXPECT_TRUE(queue.PushEvent(new GuiEvent(5, get_redrawRepeat)));
    EXPECT_EQ(queue.GetEventCount(), 3);

    auto events = Drain(queue);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]->iWidgetID, 5);
    EXPECT_EQ(events[0]->get, get_redrawOnce);
    EXPECT_EQ(events[1]->iWidgetID, 6);
    EXPECT_EQ(events[2]->get, get_redrawRepeat);
    DeleteAll(events);
    GuiEvent* pEvent = nullptr;
    EXPECT_FALSE(queue.PopEvent(pEvent));
}

// The second flash for 100024 merges into the running one: it stays first, ahead of widget 7's
// redraw, takes the new images and step 0, and keeps the running event's bDeferrable. The second
// program name likewise replaces the text of the first at position 2.
TEST(GuiEventQueue, CoalescedEventTakesPayloadAndStepButKeepsPlaceAndDeferrability)
{
    CGuiEventQueue queue;
    auto* pRunning = CreateFlashImageEvent(100024, 1, 2, 5);
    pRunning->nStep = 3;
    pRunning->bDeferrable = true;
    queue.PushEvent(pRunning);
    queue.PushEvent(new GuiEvent(7, get_redrawOnce));
    // A new flash restarts the running one.
    queue.PushEvent(CreateFlashImageEvent(100024, 10001, 10002, 5));
    queue.PushEvent(CreateProgramNameEvent(100008, "First"));
    queue.PushEvent(CreateProgramNameEvent(100008, "Second"));
    EXPECT_TRUE(queue.HasDeferrableEvents());

    auto events = Drain(queue);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]->get, get_flashimage);
    EXPECT_EQ(events[0]->nStep, 0);
    EXPECT_TRUE(events[0]->bDeferrable);
    EXPECT_EQ(GetPayloadInt(*events[0], kFlashImageA), 10001);
    EXPECT_EQ(GetPayloadInt(*events[0], kFlashImageB), 10002);
    EXPECT_STREQ(GetPayloadText(*events[2]), "Second");
    DeleteAll(events);
    // Once drained, nothing deferrable remains queued.
    EXPECT_FALSE(queue.HasDeferrableEvents());
}

// The text is cut to at most 127 bytes, and a multi-byte sequence that would not fit whole is
// dropped rather than split, so 126 'b's survive and both the two-byte sequence and the 'c' go;
// null and empty names give empty text.
TEST(GuiEventQueue, ProgramNamePayloadIsCutAtACharacterBoundary)
{
    const std::string longAscii(200, 'a');
    const std::string twoByteAtEnd = std::string(126, 'b') + "\xc3\xa9" + "c";   // é spans bytes 126 and 127
    const std::string threeByteAtEnd = std::string(125, 'd') + "\xe2\x82\xac";  // € spans 125 to 127
    const struct
    {
        const char* szName;
        std::string expected;
    } cases[] = {
        {"Lead", "Lead"},
        {"", ""},
        {nullptr, ""},
        {longAscii.c_str(), std::string(127, 'a')},
        {twoByteAtEnd.c_str(), std::string(126, 'b')},
        {threeByteAtEnd.c_str(), std::string(125, 'd')},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<GuiEvent> event(CreateProgramNameEvent(100008, c.szName));
        EXPECT_EQ(event->get, get_setProgramName);
        EXPECT_EQ(std::string(GetPayloadText(*event)), c.expected) << (c.szName ? c.szName : "(null)");
    }
}

// Each PerformGuiEvent call is one tick. The first tick leaves the widget in place, and tick k
// sets start + (target - start) * (k - 1) / 15, truncated toward zero. For example, for the second
// case at tick 2, x is 10 + (-10 / 15 truncated to 0), so 10, and y is 20 + (-20 / 15 truncated to
// -1), so 19.
TEST(GuiEventSteps, MoveToTakesFifteenStepsAndLandsOnTheSixteenthTick)
{
    const struct
    {
        int iStartX, iStartY, iTargetX, iTargetY;
        std::vector<juce::Point<int>> path;
    } cases[] = {
        {0, 0, 15, 30,
         {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}, {5, 10}, {6, 12}, {7, 14}, {8, 16}, {9, 18}, {10, 20}, {11, 22},
          {12, 24}, {13, 26}, {14, 28}, {15, 30}}},
        // Products truncate toward zero, so a move left starts late.
        {10, 20, 0, 0,
         {{10, 20}, {10, 19}, {9, 18}, {8, 16}, {8, 15}, {7, 14}, {6, 12}, {6, 11}, {5, 10}, {4, 8}, {4, 7}, {3, 6},
          {2, 4}, {2, 3}, {1, 2}, {0, 0}}},
    };
    for (const auto& c : cases)
    {
        auto* pWidget = new CQELContainer;
        pWidget->SetWidgetID(9);
        Panel panel(pWidget, c.iStartX, c.iStartY);
        std::unique_ptr<GuiEvent> event(CreateMoveToEvent(9, c.iTargetX, c.iTargetY));
        for (size_t tick = 0; tick < c.path.size(); ++tick)
        {
            const bool bKept = PerformGuiEvent(*event, panel.widgets);
            EXPECT_EQ(pWidget->getPosition(), c.path[tick]) << "tick " << tick + 1;
            // The event is reported kept on every tick except the one that lands on the target.
            EXPECT_EQ(bKept, tick + 1 < c.path.size()) << "tick " << tick + 1;
        }
    }
}

// With N 5, image A shows for four ticks and B on the fifth, which ends the event; N 1 and N 0
// both switch to B on the first tick and end.
TEST(GuiEventSteps, FlashShowsImageAThenImageBAfterNTicks)
{
    const struct
    {
        int nSteps;
        std::vector<int> imagesPerTick;   // the container's image after each tick; the last tick ends the event
    } cases[] = {
        {5, {10001, 10001, 10001, 10001, 10002}},
        {1, {10002}},
        {0, {10002}},
    };
    for (const auto& c : cases)
    {
        auto* pContainer = new CQELContainer;
        pContainer->SetWidgetID(100024);
        Panel panel(pContainer);
        std::unique_ptr<GuiEvent> event(CreateFlashImageEvent(100024, 10001, 10002, c.nSteps));
        for (size_t tick = 0; tick < c.imagesPerTick.size(); ++tick)
        {
            const bool bKept = PerformGuiEvent(*event, panel.widgets);
            EXPECT_EQ(pContainer->GetImage(), c.imagesPerTick[tick]) << "N " << c.nSteps << " tick " << tick + 1;
            EXPECT_EQ(bKept, tick + 1 < c.imagesPerTick.size()) << "N " << c.nSteps << " tick " << tick + 1;
        }
    }
}

// Widget 404 is never registered; every kind then ends at once except redrawRepeat, which stays
// kept whether or not the widget exists.
TEST(GuiEventSteps, MissingWidgetsAndOtherClassesEndEveryKindButTheRepeatedRedraw)
{
    auto* pContainer = new CQELContainer;
    pContainer->SetWidgetID(3);
    Panel panel(pContainer);
    const struct
    {
        int iWidget;
        GuiEventType kind;
        bool bKept;
    } cases[] = {
        {404, get_redrawRepeat, true}, {404, get_redrawOnce, false}, {404, get_moveTo, false},
        {404, get_flashimage, false},  {404, get_show, false},       {3, get_redrawRepeat, true},
        {3, get_redrawOnce, false},    {3, get_resetVUOverload, false},
    };
    for (const auto& c : cases)
    {
        GuiEvent event(c.iWidget, c.kind);
        EXPECT_EQ(PerformGuiEvent(event, panel.widgets), c.bKept) << c.iWidget << " kind " << c.kind;
    }
    // A flash for a widget that is not a container changes nothing and ends.
    auto* pMeter = new CQELVUMeter;
    pMeter->SetWidgetID(4);
    // The meter is registered with zero size under root 1 only so the flash can find an existing
    // widget of another class.
    panel.widgets.AddWidget(pMeter, 1, 0, 0, 0, 0, true);
    std::unique_ptr<GuiEvent> flash(CreateFlashImageEvent(4, 10001, 10002, 5));
    EXPECT_FALSE(PerformGuiEvent(*flash, panel.widgets));
}

TEST(GuiEventSteps, ShowAndOverloadResetReachTheirWidgets)
{
    auto* pMeter = new CQELVUMeter;
    pMeter->SetWidgetID(20048);
    Panel panel(pMeter);
    const float loud[] = {0.0f, 1.0f};
    pMeter->ResultsFinished(2, loud);
    ASSERT_TRUE(pMeter->IsOverloaded());
    GuiEvent reset(20048, get_resetVUOverload);
    // The reset both clears the mark and ends after one tick.
    EXPECT_FALSE(PerformGuiEvent(reset, panel.widgets));
    EXPECT_FALSE(pMeter->IsOverloaded());

    std::unique_ptr<GuiEvent> hide(CreateShowEvent(20048, false));
    EXPECT_FALSE(PerformGuiEvent(*hide, panel.widgets));
    EXPECT_FALSE(pMeter->isVisible());
    std::unique_ptr<GuiEvent> show(CreateShowEvent(20048, true));
    // The show event's return value is not checked; only the visibility it sets is.
    PerformGuiEvent(*show, panel.widgets);
    EXPECT_TRUE(pMeter->isVisible());
}

TEST(GuiEventSteps, RepeatedRedrawIsTheWidgetsTickAndAnIdleMeterPaintsNothing)
{
    // A container repaints on every tick; an attached meter with nothing new
    // to show never does.
    FakeCore core;
    // An empty scripted module for chain 3 and key 10088 lets AttachResults succeed without ever
    // delivering a block.
    core.m_Results[{3, 10088}] = {};
    auto* pContainer = new CQELContainer;
    pContainer->SetWidgetID(2);
    auto* pMeter = new CQELVUMeter;
    pMeter->SetWidgetID(20048);
    Panel panel(pContainer);
    panel.widgets.AddWidget(pMeter, 1, 30, 0, 0, 0, true);
    core.Attach(*pMeter);
    ASSERT_TRUE(pMeter->AttachResults(3, 10088));
    RepaintCounter containerRepaints(*pContainer);
    RepaintCounter meterRepaints(*pMeter);
    for (int iTick = 0; iTick < 10; ++iTick)
        for (int iWidget : {2, 20048})
        {
            GuiEvent event(iWidget, get_redrawRepeat);
            EXPECT_TRUE(PerformGuiEvent(event, panel.widgets));
        }
    // Ten ticks give the container ten repaints, while the meter never sees new results and so
    // never asks for one.
    EXPECT_EQ(containerRepaints.GetCount(), 10);
    EXPECT_EQ(meterRepaints.GetCount(), 0);
}

namespace
{
// Performs nothing; keeps the kinds it is told to and records what it saw.
class RecordingHandler : public IGuiEventHandler
{
public:
    explicit RecordingHandler(CGuiEventQueue& queue) : m_Queue(queue) {}
    // Records the id, posts widget 99 during the pass when handling widget 1, and keeps only
    // redrawRepeat events.
    bool HandleGuiEvent(GuiEvent* pEvent) override
    {
        m_vSeen.push_back(pEvent->iWidgetID);
        if (pEvent->iWidgetID == 1)
            m_Queue.PushEvent(new GuiEvent(99, get_redrawOnce));   // posted during the pass
        return pEvent->get == get_redrawRepeat;
    }
    CGuiEventQueue& m_Queue;
    std::vector<int> m_vSeen;
};
} // namespace

TEST(GuiEventDispatch, KeptEventsReturnInOrderAndEventsPostedMeanwhileRunInTheSamePass)
{
    CGuiEventQueue queue;
    queue.PushEvent(new GuiEvent(1, get_redrawOnce));
    queue.PushEvent(new GuiEvent(2, get_redrawRepeat));
    auto* pDeferred = new GuiEvent(3, get_redrawOnce);
    pDeferred->bDeferrable = true;
    queue.PushEvent(pDeferred);
    queue.PushEvent(new GuiEvent(4, get_redrawRepeat));
    RecordingHandler handler(queue);

    // With holding on, the deferrable event 3 is passed over, while 1, 2 and 4 run in order and
    // the 99 posted meanwhile runs in the same pass.
    DispatchGuiEvents(queue, handler, true);
    EXPECT_EQ(handler.m_vSeen, (std::vector<int>{1, 2, 4, 99}));
    auto kept = Drain(queue);
    // Kept events come back in their original order: the repeats 2 and 4 with the held 3 between
    // them. Event 1 and the posted 99 are finished.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0]->iWidgetID, 2);
    EXPECT_EQ(kept[1]->iWidgetID, 3);
    EXPECT_EQ(kept[2]->iWidgetID, 4);
    for (auto* pEvent : kept)
        queue.PushEvent(pEvent);

    // Without holding, the deferrable event is performed and done.
    handler.m_vSeen.clear();
    DispatchGuiEvents(queue, handler, false);
    EXPECT_EQ(handler.m_vSeen, (std::vector<int>{2, 3, 4}));
    // Only the two repeated redraws remain, since event 3 ran and was not kept.
    EXPECT_EQ(queue.GetEventCount(), 2);
    EXPECT_FALSE(queue.HasDeferrableEvents());
}

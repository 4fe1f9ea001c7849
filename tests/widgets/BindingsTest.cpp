// Parameter bindings: values reach every bound widget, each with one redraw.
#include "qel/core/IEventQueueAccessor.h"
#include "qel/guievent/CGuiEventListener.h"
#include "qel/guievent/CGuiEventQueue.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELRotary.h"
#include "qel/widget/CWidgetManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Hands the bindings a real CGuiEventQueue that the tests drain themselves.
class QueueHolder : public IEventQueueAccessor
{
public:
    CGuiEventQueue* GetGuiEventQueue() override { return &m_Queue; }
    // Pops every queued event in arrival order, checks that each is a redraw-once request and
    // collects its widget id. The queue is empty afterwards, so a second call with no change in
    // between returns an empty list.
    std::vector<int> RedrawnWidgets()
    {
        std::vector<int> ids;
        GuiEvent* pEvent = nullptr;
        while (m_Queue.PopEvent(pEvent))
        {
            EXPECT_EQ(pEvent->get, get_redrawOnce);
            ids.push_back(pEvent->iWidgetID);
            // Events popped here are deleted by the test, so none are left behind between checks.
            delete pEvent;
        }
        return ids;
    }
    CGuiEventQueue m_Queue;
};

// Refuses values, or records internal values.
class RecordingWidget : public CQELWidget
{
public:
    // Returning false is what makes the listener stop its walk at this widget. Internal values are
    // accepted, and each payload size is kept so a test can count deliveries.
    bool SetValue(float) override { return false; }
    bool SetInternalValue(int cbData, const void*) override
    {
        m_vInternalSizes.push_back(cbData);
        return true;
    }
    std::vector<int> m_vInternalSizes;
};

struct BoundPanel : public ::testing::Test
{
    // The root container gets id 100000 and parent 0, and every knob is added under it. Init runs
    // last so the listener already has both the manager and the queue.
    BoundPanel()
    {
        root.SetWidgetID(100000);
        widgets.AddWidget(&root, 0, 0, 0, 300, 300, true);
        bindings.Init(&widgets, &events);
    }
    CQELRotary* AddKnob(int iWidgetID)
    {
        auto* pKnob = new CQELRotary;
        pKnob->SetWidgetID(iWidgetID);
        // Knobs are registered with zero size because these tests never hit-test or paint them.
        widgets.AddWidget(pKnob, 100000, 0, 0, 0, 0, true);
        return pKnob;
    }
    CQELContainer root;
    CWidgetManager widgets;
    QueueHolder events;
    // Members are destroyed in reverse order, so the bindings go before the queue and the widgets
    // they point to.
    CGuiEventListener bindings;
};
} // namespace

TEST_F(BoundPanel, AParameterReachesEveryWidgetBoundToItAndEachRedrawsOnce)
{
    auto* pFirst = AddKnob(11);
    auto* pSecond = AddKnob(12);
    auto* pOther = AddKnob(13);
    EXPECT_TRUE(bindings.AddListener(5, 11));
    EXPECT_TRUE(bindings.AddListener(5, 12));
    EXPECT_TRUE(bindings.AddListener(6, 13));
    // Binding also stamps the parameter index on the widget itself.
    EXPECT_EQ(pSecond->GetParameterIndex(), 5);

    EXPECT_TRUE(bindings.ParameterChanged(5, 0.25f));
    EXPECT_FLOAT_EQ(pFirst->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(pSecond->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(pOther->GetValue(), 0.0f);
    // Redraws follow binding order, one per bound knob, and knob 13 on parameter 6 is untouched.
    EXPECT_EQ(events.RedrawnWidgets(), (std::vector<int>{11, 12}));

    // Unbound parameters change nothing and post nothing.
    EXPECT_TRUE(bindings.ParameterChanged(7, 1.0f));
    EXPECT_TRUE(events.RedrawnWidgets().empty());
    // A burst of changes between two ticks leaves one redraw per widget.
    for (float v : {0.1f, 0.2f, 0.3f})
        bindings.ParameterChanged(6, v);
    EXPECT_FLOAT_EQ(pOther->GetValue(), 0.3f);
    // Three values reach knob 13, but only one redraw is waiting when the queue is drained.
    EXPECT_EQ(events.RedrawnWidgets(), (std::vector<int>{13}));
}

TEST_F(BoundPanel, BindingsToMissingWidgetsStayAndAreSkipped)
{
    // The bind reports false because no widget has id 77, yet it is still kept, which is why the
    // count below is 2.
    EXPECT_FALSE(bindings.AddListener(5, 77));
    auto* pKnob = AddKnob(12);
    EXPECT_TRUE(bindings.AddListener(5, 12));
    EXPECT_EQ(bindings.GetBindingCount(), 2);
    EXPECT_TRUE(bindings.ParameterChanged(5, 0.5f));
    EXPECT_FLOAT_EQ(pKnob->GetValue(), 0.5f);
    EXPECT_EQ(events.RedrawnWidgets(), (std::vector<int>{12}));

    // A widget registered later under the id is found at the next change.
    auto* pLate = AddKnob(77);
    bindings.ParameterChanged(5, 0.75f);
    EXPECT_FLOAT_EQ(pLate->GetValue(), 0.75f);
    // 77 was bound before 12, so the newly found widget is written and redrawn first.
    EXPECT_EQ(events.RedrawnWidgets(), (std::vector<int>{77, 12}));
}

TEST_F(BoundPanel, AWidgetThatRefusesAValueStopsTheWalk)
{
    auto* pRefusing = new RecordingWidget;
    pRefusing->SetWidgetID(20);
    widgets.AddWidget(pRefusing, 100000, 0, 0, 10, 10, true);
    auto* pKnob = AddKnob(21);
    bindings.AddListener(5, 20);
    bindings.AddListener(5, 21);

    // Widget 20 is bound ahead of knob 21, so its refusal makes the call return false before the
    // knob gets 0.5 or any redraw is posted.
    EXPECT_FALSE(bindings.ParameterChanged(5, 0.5f));
    EXPECT_FLOAT_EQ(pKnob->GetValue(), 0.0f);
    EXPECT_TRUE(events.RedrawnWidgets().empty());

    // Internal values take the same walk and post nothing.
    const int data[2] = {1, 2};
    // The refusing widget accepts internal values, so the walk succeeds and it records one payload
    // of sizeof(data) bytes. Unbound parameter 9 still reports true.
    EXPECT_TRUE(bindings.InternalParameterChanged(5, sizeof(data), data));
    EXPECT_EQ(pRefusing->m_vInternalSizes, std::vector<int>{sizeof(data)});
    EXPECT_TRUE(bindings.InternalParameterChanged(9, sizeof(data), data));
    EXPECT_TRUE(events.RedrawnWidgets().empty());
}

TEST(Bindings, WithoutAQueueValuesAreStillStored)
{
    CQELContainer root;
    root.SetWidgetID(1);
    CWidgetManager widgets;
    widgets.AddWidget(&root, 0, 0, 0, 100, 100, true);
    auto* pKnob = new CQELRotary;
    pKnob->SetWidgetID(2);
    widgets.AddWidget(pKnob, 1, 0, 0, 0, 0, true);
    CGuiEventListener bindings;
    // With a null queue nothing can be posted, but the value must still land in the knob.
    bindings.Init(&widgets, nullptr);
    bindings.AddListener(3, 2);
    EXPECT_TRUE(bindings.ParameterChanged(3, 0.625f));
    EXPECT_FLOAT_EQ(pKnob->GetValue(), 0.625f);
}

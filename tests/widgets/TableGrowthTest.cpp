// The binding and widget tables when they cannot grow: the entries already
// made stay and only the new one is refused; and the event queue, whose
// repeated posts allocate nothing. Allocations fail on request through the
// replaced global allocation functions, which this program links.
#include "qel/guievent/CGuiEventListener.h"
#include "qel/guievent/CGuiEventQueue.h"
#include "qel/widget/CQELRotary.h"
#include "qel/widget/CWidgetManager.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(TableGrowth, AFullTableKeepsItsEntriesAndRefusesOnlyTheNewOne)
{
    constexpr int kcKnobs = 64;
    constexpr int kcFirstFailing = 5;
    std::vector<std::unique_ptr<CQELRotary>> knobs;
    for (int i = 0; i < kcKnobs; ++i)
    {
        knobs.push_back(std::make_unique<CQELRotary>());
        knobs.back()->SetWidgetID(100 + i);
    }
    CWidgetManager widgets;
    CGuiEventListener bindings;
    bindings.Init(&widgets, nullptr);

    // Entries go in normally, then with every allocation failing: those that
    // still fit are taken until one needs a larger table.
    int cWidgets = 0;
    int iRefused = -1;
    for (int i = 0; i < kcKnobs && iRefused < 0; ++i)
    {
        auto add = [&] { return widgets.AddWidget(knobs[static_cast<size_t>(i)].get(), 0, 0, 0, 1, 1, true); };
        if (i < kcFirstFailing ? add() : WithFailingAllocations(add))
            ++cWidgets;
        else
            iRefused = i;
    }
    ASSERT_GE(iRefused, kcFirstFailing);
    EXPECT_EQ(widgets.GetWidgetCount(), cWidgets);
    EXPECT_EQ(widgets.FindWidget(100), knobs[0].get());
    EXPECT_EQ(widgets.GetWidgetAt(cWidgets - 1), knobs[static_cast<size_t>(cWidgets - 1)].get());
    EXPECT_EQ(widgets.FindWidget(100 + iRefused), nullptr);

    int cBindings = 0;
    bool bRefused = false;
    for (int i = 0; i < kcKnobs && !bRefused; ++i)
    {
        auto add = [&] { return bindings.AddListener(5, 100); };
        if (i < kcFirstFailing ? add() : WithFailingAllocations(add))
            ++cBindings;
        else
            bRefused = true;
    }
    ASSERT_TRUE(bRefused);
    EXPECT_EQ(bindings.GetBindingCount(), cBindings);
    EXPECT_TRUE(bindings.ParameterChanged(5, 0.5f));
    EXPECT_FLOAT_EQ(knobs[0]->GetValue(), 0.5f);
}

// Posts from the audio thread: once a widget's event of a kind is queued,
// further posts of it until the next tick only update it and allocate
// nothing; a new pair needs one allocation, and without it is refused.
TEST(TableGrowth, RepeatedPostsOfAQueuedEventAllocateNothing)
{
    CGuiEventQueue queue;
    GuiEvent flash(100001, get_flashimage);
    SetPayloadInt(flash, kFlashStepCount, 5);
    ASSERT_TRUE(queue.Post(flash));

    SetPayloadInt(flash, kFlashStepCount, 9);
    EXPECT_TRUE(WithFailingAllocations([&] { return queue.Post(flash); }));
    EXPECT_FALSE(WithFailingAllocations([&] { return queue.Post(GuiEvent(100001, get_redrawOnce)); }));
    ASSERT_EQ(queue.GetEventCount(), 1);

    GuiEvent* pEvent = nullptr;
    ASSERT_TRUE(queue.PopEvent(pEvent));
    std::unique_ptr<GuiEvent> owned(pEvent);
    EXPECT_EQ(owned->get, get_flashimage);
    EXPECT_EQ(GetPayloadInt(*owned, kFlashStepCount), 9);
}

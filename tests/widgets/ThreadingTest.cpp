// An audio thread posts parameter changes, result blocks and GUI events while
// the message thread dispatches and paints: no data race (run under
// ThreadSanitizer), and the queue never holds two events of one widget and
// kind.
#include "qel/core/IEventQueueAccessor.h"
#include "qel/guievent/CGuiEventListener.h"
#include "qel/guievent/CGuiEventQueue.h"
#include "qel/guievent/GuiEventSteps.h"
#include "qel/guievent/IGuiEventHandler.h"
#include "qel/widget/CQELButton.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELRotary.h"
#include "qel/widget/CQELVUMeter.h"
#include "qel/widget/CWidgetManager.h"

#include "FakeCore.h"
#include "WidgetRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A small panel for the threading test. It owns the queue the listener posts into and hands each
// popped event to its registry. It binds a knob to parameter 1 and a button to parameter 2, and
// has a meter reading result block (3, 10088).
class Panel : public IEventQueueAccessor, public IGuiEventHandler
{
public:
    Panel()
    {
        root.SetWidgetID(100000);
        root.setBounds(0, 0, 300, 300);
        widgets.AddWidget(&root, 0, 0, 0, 300, 300, true);
        pKnob = Add(new CQELRotary, 10);
        pButton = Add(new CQELButton, 11);
        pMeter = Add(new CQELVUMeter, 20048);
        pFlash = Add(new CQELContainer, 100024);
        // Init gets this panel as well, through which the listener reaches the queue.
        bindings.Init(&widgets, this);
        bindings.AddListener(1, 10);
        bindings.AddListener(2, 11);
        core.m_Results[{3, 10088}] = {};
        core.Attach(*pMeter);
        pMeter->AttachResults(3, 10088);
    }
    template <typename T>
    T* Add(T* pWidget, int iWidgetID)
    {
        pWidget->SetWidgetID(iWidgetID);
        pWidget->SetImageManager(pImages.get());
        widgets.AddWidget(pWidget, 100000, 0, 0, 20, 20, true);
        return pWidget;
    }
    CGuiEventQueue* GetGuiEventQueue() override { return &queue; }
    bool HandleGuiEvent(GuiEvent* pEvent) override { return PerformGuiEvent(*pEvent, widgets); }

    // Declared first, so the images are destroyed last, after every member declared below.
    std::unique_ptr<CImageManager> pImages = MakeTestImageManager();
    FakeCore core;
    CGuiEventQueue queue;
    CQELContainer root;
    CWidgetManager widgets;
    CGuiEventListener bindings;
    CQELRotary* pKnob;
    CQELButton* pButton;
    CQELVUMeter* pMeter;
    CQELContainer* pFlash;
};
} // namespace

TEST(GuiThreads, AudioThreadPostsWhileTheMessageThreadDispatchesAndPaints)
{
    Panel panel;
    constexpr int kRounds = 20000;
    std::atomic<bool> bDone{false};
    std::thread audio([&] {
        const float quiet[4] = {0.1f, -0.2f, 0.3f, 0.0f};
        const float loud[4] = {0.1f, -1.5f, 0.3f, 0.0f};
        for (int i = 0; i < kRounds; ++i)
        {
            // Each round posts to the knob, the button and the meter; a flash event goes out every
            // 50th round and a sample of -1.5 every 97th.
            panel.bindings.ParameterChanged(1, static_cast<float>(i) / kRounds);
            panel.bindings.ParameterChanged(2, (i & 1) != 0 ? 1.0f : 0.0f);
            panel.pMeter->ResultsFinished(4, (i % 97) == 0 ? loud : quiet);
            if ((i % 50) == 0)
                panel.queue.PushEvent(CreateFlashImageEvent(100024, 10001, 10002, 5));
        }
        // The final knob value is posted after the loop. The last round (19999, odd) left the
        // button at 1.0, which the checks after join expect.
        panel.bindings.ParameterChanged(1, 0.75f);
        bDone = true;
    });

    while (!bDone)
    {
        // The message thread dispatches whatever is queued and paints, reading widget state while
        // the audio thread keeps posting.
        DispatchGuiEvents(panel.queue, panel, false);
        PaintWidget(*panel.pKnob);
        PaintWidget(*panel.pButton);
        panel.pMeter->RepeatedRedraw();
        PaintWidget(*panel.pMeter);
        panel.pMeter->ResetOverload();
        // Coalescing keeps one event per widget and kind however fast the
        // posts come: two redraws and one flash at most.
        EXPECT_LE(panel.queue.GetEventCount(), 3);
    }
    audio.join();
    // One last dispatch delivers any events posted after the loop's final check of bDone.
    DispatchGuiEvents(panel.queue, panel, false);
    EXPECT_FLOAT_EQ(panel.pKnob->GetValue(), 0.75f);
    EXPECT_TRUE(panel.pButton->IsOn());
}

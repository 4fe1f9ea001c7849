/*
 * Performs queued events on their widgets and runs one dispatch pass over the queue. An event that
 * spans several ticks keeps its progress in nStep, and a move also keeps its start in payload
 * slots. Each PerformGuiEvent call advances an event once and returns whether it must stay queued.
 * DispatchGuiEvents drains the queue, lets the handler decide per event, and pushes kept events
 * back only after the drain.
 */
#include "qel/guievent/GuiEventSteps.h"

#include "qel/guievent/CGuiEventQueue.h"
#include "qel/guievent/IGuiEventHandler.h"
#include "qel/widget/CQELContainer.h"
#include "qel/widget/CQELVUMeter.h"
#include "qel/widget/CQELWidget.h"
#include "qel/widget/CWidgetManager.h"

#include <memory>
#include <vector>

namespace
{
// Moves the widget one step of the way from where the first step found it to
// the target: step 0 records the start, steps 1 to 14 move, step 15 lands.
bool StepMoveTo(GuiEvent& event, juce::Component& widget)
{
    const int32_t iTargetX = GetPayloadInt(event, kMoveToTargetX);
    const int32_t iTargetY = GetPayloadInt(event, kMoveToTargetY);
    if (event.nStep >= kMoveToStepCount)
    {
        widget.setTopLeftPosition(iTargetX, iTargetY);
        return false;
    }
    if (event.nStep == 0)
    {
        SetPayloadInt(event, kMoveToStartX, widget.getX());
        SetPayloadInt(event, kMoveToStartY, widget.getY());
    }
    const int32_t iStartX = GetPayloadInt(event, kMoveToStartX);
    const int32_t iStartY = GetPayloadInt(event, kMoveToStartY);
    // Example: start x 0, target x 150. Step 0 records the start and leaves the widget at 0; step
    // 1 puts it at 10 and step 14 at 140. The sixteenth call has nStep 15, lands on 150 and ends
    // the event.
    const float t = static_cast<float>(event.nStep) / static_cast<float>(kMoveToStepCount);
    widget.setTopLeftPosition(iStartX + static_cast<int>(static_cast<float>(iTargetX - iStartX) * t),
                              iStartY + static_cast<int>(static_cast<float>(iTargetY - iStartY) * t));
    ++event.nStep;
    return true;
}

// Image A on the first step, image B on step N (both at once for N <= 1).
bool StepFlashImage(GuiEvent& event, juce::Component& widget)
{
    auto* pContainer = dynamic_cast<CQELContainer*>(&widget);
    if (pContainer == nullptr)
        return false;
    const bool bFirst = event.nStep == 0;
    if (bFirst)
        pContainer->SetImage(GetPayloadInt(event, kFlashImageA));
    ++event.nStep;
    // Example with N of 3: the first call shows A and repaints, the second only counts, and the
    // third shows B and ends. With N of 0 or 1, the first call sets A, then B, and ends.
    if (event.nStep < GetPayloadInt(event, kFlashStepCount))
    {
        if (bFirst)
            pContainer->repaint();
        return true;
    }
    pContainer->SetImage(GetPayloadInt(event, kFlashImageB));
    pContainer->repaint();
    return false;
}
} // namespace

bool PerformGuiEvent(GuiEvent& event, const CWidgetManager& widgets)
{
    juce::Component* pWidget = widgets.FindWidget(event.iWidgetID);
    if (pWidget == nullptr)
        return event.get == get_redrawRepeat;

    switch (event.get)
    {
    case get_redrawOnce:
        pWidget->repaint();
        return false;
    case get_redrawRepeat:
        // A widget that is not a CQELWidget still repaints in full, and the event stays queued
        // either way.
        if (auto* pQELWidget = dynamic_cast<CQELWidget*>(pWidget))
            pQELWidget->RepeatedRedraw();
        else
            pWidget->repaint();
        return true;
    case get_moveTo:
        return StepMoveTo(event, *pWidget);
    case get_show:
        pWidget->setVisible(event.rgbPayload[0] != 0);
        return false;
    case get_flashimage:
        return StepFlashImage(event, *pWidget);
    case get_resetVUOverload:
        if (auto* pMeter = dynamic_cast<CQELVUMeter*>(pWidget))
            pMeter->ResetOverload();
        return false;
    default:
        return false;
    }
}

void DispatchGuiEvents(CGuiEventQueue& queue, IGuiEventHandler& handler, bool bHoldDeferrable)
{
    std::vector<GuiEvent*> vKept;
    GuiEvent* pEvent = nullptr;
    while (queue.PopEvent(pEvent))
    {
        // Held deferrable events are kept without ever reaching the handler; a kept event whose
        // pointer cannot be stored is deleted instead.
        if ((bHoldDeferrable && pEvent->bDeferrable) || handler.HandleGuiEvent(pEvent))
        {
            try
            {
                vKept.push_back(pEvent);
                continue;
            }
            catch (const std::bad_alloc&)
            {
            }
        }
        delete pEvent;
    }
    // Pushing back after the drain keeps the loop above from popping the same events again; a push
    // the queue refuses deletes the event.
    for (auto* pKept : vKept)
        queue.PushEvent(pKept);
}

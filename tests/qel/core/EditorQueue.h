// Takes every event out of an editor's GUI event queue, oldest first, so a
// test can read what the core and the process posted.
#pragma once

#include "qel/guievent/CGuiEventQueue.h"

#include <vector>

inline std::vector<GuiEvent> DrainGuiEvents(CGuiEventQueue& queue)
{
    std::vector<GuiEvent> vEvents;
    GuiEvent* pEvent = nullptr;
    while (queue.PopEvent(pEvent))
    {
        vEvents.push_back(*pEvent);
        delete pEvent;
    }
    return vEvents;
}

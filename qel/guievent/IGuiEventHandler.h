// Performs one queued GUI event on the message thread (the editor).
#pragma once

struct GuiEvent;

class IGuiEventHandler
{
public:
    virtual ~IGuiEventHandler() = default;
    // True keeps the event queued for the next tick; false means done, and
    // the caller deletes it.
    virtual bool HandleGuiEvent(GuiEvent* pEvent) = 0;
};

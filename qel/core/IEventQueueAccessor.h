// Gives the editor's GUI event queue to whoever posts events to the editor
// from another thread or from outside it.
#pragma once

class CGuiEventQueue;

class IEventQueueAccessor
{
public:
    virtual ~IEventQueueAccessor() = default;
    virtual CGuiEventQueue* GetGuiEventQueue() = 0;
};

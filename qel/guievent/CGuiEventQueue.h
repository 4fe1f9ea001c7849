// The editor's queue of posted GUI events: any thread posts, the message
// thread takes them out. An event for a widget and kind already queued does
// not queue again: the queued one takes its payload and step, so a burst of
// posts between two ticks costs one performing per widget and kind.
#pragma once

#include "qel/guievent/GuiEvent.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class CGuiEventQueue
{
public:
    CGuiEventQueue();
    ~CGuiEventQueue();
    CGuiEventQueue(const CGuiEventQueue&) = delete;
    CGuiEventQueue& operator=(const CGuiEventQueue&) = delete;

    // Takes ownership of the event. False only when the queue could not grow;
    // the event is then deleted.
    bool PushEvent(GuiEvent* pEvent);
    // Any thread, the audio thread included: posts a copy of the event. A post
    // for a widget and kind already queued only updates the queued one, so it
    // allocates nothing; only the first post of a pair between two ticks
    // copies the event to the heap.
    bool Post(const GuiEvent& event);
    // Hands the oldest event, and its ownership, to the caller.
    bool PopEvent(GuiEvent*& pEvent);
    bool HasDeferrableEvents() const;
    int GetEventCount() const;

private:
    // Under m_Lock: hands the event's payload and step to the queued event of
    // its widget and kind, if there is one.
    bool UpdateQueued(const GuiEvent& event);
    // Under m_Lock.
    bool Append(std::unique_ptr<GuiEvent> event);

    juce::CriticalSection m_Lock;
    std::vector<std::unique_ptr<GuiEvent>> m_vGuiEvent;
};

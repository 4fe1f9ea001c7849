#pragma once

#include <vector>

#include "kab/flow/CCriticalSection.h"
#include "kab/flow/CEvent.h"

// A queue of events kept sorted by sample offset; events of equal offset keep
// their insertion order. Read events stay until Compact removes them.
class CEventQueue
{
public:
    static constexpr int kcReserved = 256;

    CEventQueue();
    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    bool Insert(const CEvent& event);
    // Drops the unread events that the event makes void, as applying it after
    // them at the same sample would: those of the same type, target, voice and
    // sample offset, and for a connection the same input. Returns how many.
    int DropReplaced(const CEvent& event);
    int GetUnreadCount() const;
    // The unread event at a position among the unread ones.
    CEvent GetUnread(int iPosition) const;
    // Copies the next unread event; false when none is left.
    bool Peek(CEvent& out);
    // Marks the next unread event as read; false when none is left.
    bool Pop();
    // Drops the read events.
    bool Compact();
    // Moves every event due at or after cSamples that many samples earlier.
    bool Retime(int cSamples);

private:
    int m_iRead;
    std::vector<CEvent> m_vEvents;
    mutable CCriticalSection m_Lock;
};

#pragma once

#include <cstdint>
#include <vector>

#include "kab/platform/CCriticalSection.h"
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
    // Insert for a queue that one thread alone can reach while it fills it.
    void InsertUnshared(const CEvent& event) { InsertLocked(event); }
    // Inserts every unread event into the destination, in order, as Insert
    // one by one would, and drops them here; each queue is locked once, this
    // one first. A destination with nothing unread takes this queue's storage
    // and gives its own.
    void MoveUnreadTo(CEventQueue& destination);
    // Takes the unread events due at or before iPosition, in order, at most
    // cMax of them: copies them to prgOut and marks them read, under one lock.
    // Returns how many.
    int TakeDue(int iPosition, CEvent* prgOut, int cMax);
    // Drops the unread events that the unread events of another queue make
    // void, as applying each after them at the same sample would: those of
    // the same type, target, voice and sample offset, and for a connection the
    // same input. Each queue is locked once. Returns how many.
    int DropReplacedBy(const CEventQueue& newer);
    int GetUnreadCount() const;
    // Copies the next unread event; false when none is left.
    bool Peek(CEvent& out);
    // Drops the read events.
    bool Compact();
    // Moves every event due at or after cSamples that many samples earlier.
    bool Retime(int cSamples);

private:
    static constexpr int kcKindWords = 16;

    void InsertLocked(const CEvent& event);
    int DropReplacedLocked(const CEvent& event);
    // Which bit of m_rguKinds stands for the event's kind: its type, target,
    // voice, sample offset and, for a connection, input.
    static uint32_t KindBit(const CEvent& event);
    void NoteKind(const CEvent& event);
    // Whether an event of that kind bit may be here.
    bool HasKind(uint32_t uBit) const;
    void ForgetKinds();

    int m_iRead;
    std::vector<CEvent> m_vEvents;
    mutable CCriticalSection m_Lock;
    // A bit set for the kind of every event inserted since the queue was last
    // empty: an event whose bit is clear replaces nothing here, without a
    // search.
    uint64_t m_rguKinds[kcKindWords];
};

#include "kab/flow/CEventQueue.h"

#include "kab/platform/CScopedLock.h"

#include <algorithm>

namespace
{
bool Replaces(const CEvent& event, const CEvent& queued)
{
    return queued.iDelta == event.iDelta && queued.etType == event.etType && queued.iChain == event.iChain
        && queued.iModule == event.iModule && queued.iVoice == event.iVoice
        && (event.etType != et_connect || queued.iExtra1 == event.iExtra1);
}
}

CEventQueue::CEventQueue() : m_iRead(0), m_rguKinds()
{
    m_vEvents.reserve(kcReserved);
}

uint32_t CEventQueue::KindBit(const CEvent& event)
{
    uint32_t u = static_cast<uint32_t>(event.etType) * 0x9E3779B1u ^ static_cast<uint32_t>(event.iChain) * 0x85EBCA77u
               ^ static_cast<uint32_t>(event.iModule) * 0xC2B2AE3Du ^ static_cast<uint32_t>(event.iVoice) * 0x27D4EB2Fu
               ^ static_cast<uint32_t>(event.iDelta) * 0x165667B1u;
    if (event.etType == et_connect)
        u ^= static_cast<uint32_t>(event.iExtra1) * 0xD3A2646Cu;
    u ^= u >> 15;
    u *= 0x2C1B3C6Du;
    u ^= u >> 12;
    return u % (64u * kcKindWords);
}

void CEventQueue::NoteKind(const CEvent& event)
{
    const uint32_t uBit = KindBit(event);
    m_rguKinds[uBit / 64] |= uint64_t{1} << (uBit % 64);
}

bool CEventQueue::HasKind(uint32_t uBit) const
{
    return (m_rguKinds[uBit / 64] >> (uBit % 64) & 1u) != 0;
}

void CEventQueue::ForgetKinds()
{
    std::fill(m_rguKinds, m_rguKinds + kcKindWords, 0u);
}

bool CEventQueue::Insert(const CEvent& event)
{
    CScopedLock lock(m_Lock);
    InsertLocked(event);
    return true;
}

void CEventQueue::InsertLocked(const CEvent& event)
{
    NoteKind(event);
    const int cEvents = static_cast<int>(m_vEvents.size());
    if (cEvents == m_iRead || event.iDelta >= m_vEvents.back().iDelta)
    {
        m_vEvents.push_back(event);
        return;
    }
    // The walk starts at the first unread event, so a new event never lands
    // among events that were already read.
    int i = m_iRead;
    while (i < cEvents && m_vEvents[i].iDelta <= event.iDelta)
        ++i;
    m_vEvents.insert(m_vEvents.begin() + i, event);
}

void CEventQueue::MoveUnreadTo(CEventQueue& destination)
{
    CScopedLock lock(m_Lock);
    CScopedLock destinationLock(destination.m_Lock);
    const auto itFirst = m_vEvents.begin() + m_iRead;
    std::vector<CEvent>& vTo = destination.m_vEvents;
    const bool bNoneUnread = static_cast<int>(vTo.size()) == destination.m_iRead;
    // These events are in order: when the first would go last, each would,
    // so they go together and bring their kinds along (a superset of the
    // moved events' kinds, which only costs a search). Into a queue with
    // nothing unread they go with their storage, which the reader then finds
    // as the writer left it, rather than copied into storage long untouched;
    // the read events given up with the old storage are never read again.
    if (itFirst != m_vEvents.end() && (bNoneUnread || itFirst->iDelta >= vTo.back().iDelta))
    {
        if (bNoneUnread)
        {
            vTo.swap(m_vEvents);
            destination.m_iRead = m_iRead;
        }
        else
        {
            vTo.insert(vTo.end(), itFirst, m_vEvents.end());
        }
        for (int i = 0; i < kcKindWords; ++i)
            destination.m_rguKinds[i] |= m_rguKinds[i];
    }
    else
    {
        for (auto it = itFirst; it != m_vEvents.end(); ++it)
            destination.InsertLocked(*it);
    }
    m_vEvents.clear();
    m_iRead = 0;
    ForgetKinds();
}

int CEventQueue::TakeDue(int iPosition, CEvent* prgOut, int cMax)
{
    CScopedLock lock(m_Lock);
    int cTaken = 0;
    const int cEvents = static_cast<int>(m_vEvents.size());
    while (cTaken < cMax && m_iRead < cEvents && m_vEvents[static_cast<size_t>(m_iRead)].iDelta <= iPosition)
        prgOut[cTaken++] = m_vEvents[static_cast<size_t>(m_iRead++)];
    return cTaken;
}

int CEventQueue::DropReplacedBy(const CEventQueue& newer)
{
    // The queue that events come from first, as when they move.
    CScopedLock newerLock(newer.m_Lock);
    CScopedLock lock(m_Lock);
    const auto itNewer = newer.m_vEvents.begin() + newer.m_iRead;
    const auto itUnread = m_vEvents.begin() + m_iRead;
    // An event here goes when any newer one replaces it, whichever side is
    // walked: the fewer events are walked, each looked up by the other
    // side's kinds.
    if (m_vEvents.end() - itUnread < newer.m_vEvents.end() - itNewer)
    {
        const auto itKept = std::remove_if(itUnread, m_vEvents.end(), [&newer, itNewer](const CEvent& queued) {
            return newer.HasKind(KindBit(queued))
                && std::any_of(itNewer, newer.m_vEvents.end(),
                               [&queued](const CEvent& event) { return Replaces(event, queued); });
        });
        const int cDropped = static_cast<int>(m_vEvents.end() - itKept);
        m_vEvents.erase(itKept, m_vEvents.end());
        return cDropped;
    }
    int cDropped = 0;
    for (auto it = itNewer; it != newer.m_vEvents.end(); ++it)
        cDropped += DropReplacedLocked(*it);
    return cDropped;
}

int CEventQueue::DropReplacedLocked(const CEvent& event)
{
    if (!HasKind(KindBit(event)))
        return 0;
    const auto itKept = std::remove_if(m_vEvents.begin() + m_iRead, m_vEvents.end(),
                                       [&event](const CEvent& queued) { return Replaces(event, queued); });
    const int cDropped = static_cast<int>(m_vEvents.end() - itKept);
    m_vEvents.erase(itKept, m_vEvents.end());
    return cDropped;
}

int CEventQueue::GetUnreadCount() const
{
    CScopedLock lock(m_Lock);
    return static_cast<int>(m_vEvents.size()) - m_iRead;
}

bool CEventQueue::Peek(CEvent& out)
{
    CScopedLock lock(m_Lock);
    if (m_iRead >= static_cast<int>(m_vEvents.size()))
        return false;
    out = m_vEvents[m_iRead];
    return true;
}

bool CEventQueue::Compact()
{
    CScopedLock lock(m_Lock);
    m_vEvents.erase(m_vEvents.begin(), m_vEvents.begin() + m_iRead);
    m_iRead = 0;
    if (m_vEvents.empty())
        ForgetKinds();
    return true;
}

bool CEventQueue::Retime(int cSamples)
{
    CScopedLock lock(m_Lock);
    // The kinds follow the new offsets.
    ForgetKinds();
    for (CEvent& event : m_vEvents)
    {
        if (event.iDelta >= cSamples)
            event.iDelta -= cSamples;
        NoteKind(event);
    }
    return true;
}

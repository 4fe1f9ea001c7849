#include "kab/flow/CEventQueue.h"

#include "kab/flow/CScopedLock.h"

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

CEventQueue::CEventQueue() : m_iRead(0)
{
    m_vEvents.reserve(kcReserved);
}

bool CEventQueue::Insert(const CEvent& event)
{
    CScopedLock lock(m_Lock);
    const int cEvents = static_cast<int>(m_vEvents.size());
    if (cEvents == m_iRead || event.iDelta >= m_vEvents.back().iDelta)
    {
        m_vEvents.push_back(event);
        return true;
    }
    // The walk starts at the first unread event, so a new event never lands
    // among events that were already read.
    int i = m_iRead;
    while (i < cEvents && m_vEvents[i].iDelta <= event.iDelta)
        ++i;
    m_vEvents.insert(m_vEvents.begin() + i, event);
    return true;
}

int CEventQueue::DropReplaced(const CEvent& event)
{
    CScopedLock lock(m_Lock);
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

CEvent CEventQueue::GetUnread(int iPosition) const
{
    CScopedLock lock(m_Lock);
    return m_vEvents[static_cast<size_t>(m_iRead + iPosition)];
}

bool CEventQueue::Peek(CEvent& out)
{
    CScopedLock lock(m_Lock);
    if (m_iRead >= static_cast<int>(m_vEvents.size()))
        return false;
    out = m_vEvents[m_iRead];
    return true;
}

bool CEventQueue::Pop()
{
    CScopedLock lock(m_Lock);
    if (m_iRead >= static_cast<int>(m_vEvents.size()))
        return false;
    ++m_iRead;
    return true;
}

bool CEventQueue::Compact()
{
    CScopedLock lock(m_Lock);
    m_vEvents.erase(m_vEvents.begin(), m_vEvents.begin() + m_iRead);
    m_iRead = 0;
    return true;
}

bool CEventQueue::Retime(int cSamples)
{
    CScopedLock lock(m_Lock);
    for (CEvent& event : m_vEvents)
        if (event.iDelta >= cSamples)
            event.iDelta -= cSamples;
    return true;
}

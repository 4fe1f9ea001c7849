#include "kab/flow/CEventQueue.h"

#include "kab/flow/CScopedLock.h"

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

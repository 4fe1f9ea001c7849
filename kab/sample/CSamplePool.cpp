#include "kab/sample/CSamplePool.h"

#include <climits>

#include "kab/flow/CScopedLock.h"

void CSamplePool::Tick()
{
    CScopedLock lock(m_Lock);
    // The clock starts again at 1 rather than overflow after months of ticks.
    m_iClock = m_iClock < INT32_MAX ? m_iClock + 1 : 1;
}

int CSamplePool::GetClock()
{
    CScopedLock lock(m_Lock);
    return m_iClock;
}

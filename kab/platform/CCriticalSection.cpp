/*
 * Enter and Leave pass straight to the recursive mutex's lock and unlock.
 */
#include "kab/platform/CCriticalSection.h"

void CCriticalSection::Enter()
{
    m_Mutex.lock();
}

void CCriticalSection::Leave()
{
    m_Mutex.unlock();
}

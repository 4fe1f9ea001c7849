#pragma once

#include "kab/platform/CCriticalSection.h"

// Holds a CCriticalSection for the lifetime of the scope, so every return path
// of a locked operation leaves it.
class CScopedLock
{
public:
    explicit CScopedLock(CCriticalSection& lock) : m_pLock(&lock) { m_pLock->Enter(); }
    ~CScopedLock() { m_pLock->Leave(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    CCriticalSection* m_pLock;
};

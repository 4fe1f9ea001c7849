#pragma once

#include <mutex>

// The engine's lock: a re-entrant region that waits without limit; the thread
// that holds it may enter again and must leave as often as it entered.
class CCriticalSection
{
public:
    CCriticalSection() = default;
    ~CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter();
    void Leave();

private:
    std::recursive_mutex m_Mutex;
};

/*
 * Reads a steady clock in whole microseconds; Start records the reading and Elapsed returns the
 * difference since then as a float.
 */
#include "kab/flow/CMicrosecondTimer.h"

#include <chrono>

int64_t CMicrosecondTimer::Now()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CMicrosecondTimer::Start()
{
    m_nTicksPerSecond = 1000000;
    m_nStart = Now();
}

float CMicrosecondTimer::Elapsed() const
{
    return static_cast<float>((Now() - m_nStart) * 1000000 / m_nTicksPerSecond);
}

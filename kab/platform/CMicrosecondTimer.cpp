#include "kab/platform/CMicrosecondTimer.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{
// A clock reading paired with a counter reading brackets the counter read
// between two clock reads at most this far apart, so a pre-emption between
// them cannot skew the rate: each pair is off by at most half of it.
constexpr int64_t kcPairNanoseconds = 5000;
// The rate is taken over at least this span, so two pairs' error is at most
// 5 us in 100 ms, 5e-5 of any time measured.
constexpr int64_t kcCalibrationNanoseconds = 100000000;

bool QueryInvariantCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    // Extended leaf 0x80000007, EDX bit 8: the invariant time-stamp counter.
    unsigned int nA = 0, nB = 0, nC = 0, nD = 0;
    if (__get_cpuid(0x80000007u, &nA, &nB, &nC, &nD) == 0)
        return false;
    return (nD & (1u << 8)) != 0;
#else
    return false;
#endif
}
} // namespace

CMicrosecondTimer::CMicrosecondTimer(bool bAllowCycles) : m_bCycles(bAllowCycles && HasInvariantCounter()) {}

bool CMicrosecondTimer::HasInvariantCounter()
{
    static const bool bInvariant = QueryInvariantCounter();
    return bInvariant;
}

int64_t CMicrosecondTimer::SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CMicrosecondTimer::StartOnClock()
{
    if (!m_bCycles)
    {
        m_nStart = SteadyNanoseconds();
        return;
    }
    const int64_t nBefore = SteadyNanoseconds();
    const uint64_t nCycles = ReadCycles();
    const int64_t nAfter = SteadyNanoseconds();
    m_nStart = nAfter;
    if (nAfter - nBefore > kcPairNanoseconds)
        return;
    const int64_t nAt = nBefore + (nAfter - nBefore) / 2;
    if (!m_bAnchored)
    {
        m_nAnchorNanoseconds = nAt;
        m_nAnchorCycles = nCycles;
        m_bAnchored = true;
        return;
    }
    if (nAt - m_nAnchorNanoseconds < kcCalibrationNanoseconds)
        return;
    // A counter that did not advance cannot measure: the clock stays.
    if (nCycles <= m_nAnchorCycles)
    {
        m_bCycles = false;
        return;
    }
    m_dMicrosecondsPerCycle = static_cast<double>(nAt - m_nAnchorNanoseconds) / 1000.0 /
                              static_cast<double>(nCycles - m_nAnchorCycles);
    m_bCalibrated = true;
    m_nStart = static_cast<int64_t>(ReadCycles());
}

float CMicrosecondTimer::ElapsedOnClock() const
{
    return static_cast<float>(static_cast<double>(SteadyNanoseconds() - m_nStart) / 1000.0);
}

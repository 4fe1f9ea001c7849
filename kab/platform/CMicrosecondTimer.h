#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

// Measures elapsed time in microseconds. Where the processor's time-stamp
// counter runs at one rate in every power state, the timer counts it, as it
// costs a fraction of a steady-clock read; its rate is learnt from the steady
// clock over the first tenth of a second of use, without waiting for it.
// Until the rate is known, and on other processors, it reads the steady clock.
class CMicrosecondTimer
{
public:
    // Counts cycles when allowed and the processor allows it.
    explicit CMicrosecondTimer(bool bAllowCycles = true);

    void Start()
    {
        if (m_bCalibrated)
            m_nStart = static_cast<int64_t>(ReadCycles());
        else
            StartOnClock();
    }
    // Microseconds since the last Start.
    float Elapsed() const
    {
        if (!m_bCalibrated)
            return ElapsedOnClock();
        // The counters of two cores may differ by a few cycles: a pass that
        // moved between them never takes less than nothing.
        const int64_t cCycles = static_cast<int64_t>(ReadCycles()) - m_nStart;
        return cCycles > 0 ? static_cast<float>(static_cast<double>(cCycles) * m_dMicrosecondsPerCycle) : 0.0f;
    }
    // True once the rate is known and Elapsed counts cycles.
    bool CountsCycles() const { return m_bCalibrated; }
    // The processor's time-stamp counter keeps one rate in every power state.
    static bool HasInvariantCounter();

private:
    static uint64_t ReadCycles()
    {
#if defined(__x86_64__) || defined(__i386__)
        return __rdtsc();
#else
        return 0;
#endif
    }
    static int64_t SteadyNanoseconds();
    void StartOnClock();
    float ElapsedOnClock() const;

    bool m_bCycles = false;
    bool m_bCalibrated = false;
    bool m_bAnchored = false;
    // Cycles once calibrated, steady-clock nanoseconds before.
    int64_t m_nStart = 0;
    int64_t m_nAnchorNanoseconds = 0;
    uint64_t m_nAnchorCycles = 0;
    double m_dMicrosecondsPerCycle = 0.0;
};

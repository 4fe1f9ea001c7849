#pragma once

#include "kab/platform/CMicrosecondTimer.h"

#include <atomic>

// The DSP load of the engine: the time each pass takes as a percentage of the
// audio it produces, averaged over the last 24 passes. The audio thread
// measures; the average it publishes may be read from any thread.
class CLoadMeter
{
public:
    static constexpr int kcRing = 24;

    void Start(float fSampleRate, int cSamples);
    void Stop();
    // Records one pass that took the given time; Stop measures it.
    void AddMeasurement(float fMicroseconds);
    // Mean of the loads held, 0 before the first.
    float GetAverage() const { return m_fAverage.load(std::memory_order_relaxed); }

private:
    float m_fLastLoad = 0.0f;
    float m_prgLoads[kcRing] = {};
    int m_cEntries = 0;
    int m_iNewest = 0;
    // The sum of the loads held, kept by adding the newest and taking away
    // the one it replaces. Each step rounds by at most half a unit of the
    // largest sum since it was last summed afresh (m_dPeak); it is summed
    // afresh each time the ring wraps and whenever it falls below 2^-20 of
    // that peak (a spike leaving), so at most 48 steps of 2^-53 * 2^20 remain:
    // under 1e-8 of the mean, below a float's rounding of it.
    double m_dSum = 0.0;
    double m_dPeak = 0.0;
    float m_fSampleRate = 0.0f;
    int m_cSamples = 0;
    CMicrosecondTimer m_Timer;
    std::atomic<float> m_fAverage{0.0f};
};

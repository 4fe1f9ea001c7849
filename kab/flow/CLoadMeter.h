#pragma once

#include "kab/flow/CMicrosecondTimer.h"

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
    float m_fSampleRate = 0.0f;
    int m_cSamples = 0;
    CMicrosecondTimer m_Timer;
    std::atomic<float> m_fAverage{0.0f};
};

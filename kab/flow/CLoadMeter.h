#pragma once

#include "kab/flow/CMicrosecondTimer.h"

#include <atomic>

// The DSP load of the engine: the time each pass takes as a percentage of the
// audio it produces, averaged over the last 24 passes.
class CLoadMeter
{
public:
    static constexpr int kcRing = 24;

    CLoadMeter();
    CLoadMeter(const CLoadMeter&) = delete;
    CLoadMeter& operator=(const CLoadMeter&) = delete;

    void Start(float fSampleRate, int cSamples);
    void Stop();
    // Records one pass that took the given time; Stop measures it.
    void AddMeasurement(float fMicroseconds);
    // Mean of the loads held, 0 before the first. Safe on any thread while
    // the audio thread measures.
    float GetAverage() const;

private:
    // The audio thread writes a load into the ring before it counts it, and
    // the editor's meter reads the count and then the ring, neither waiting
    // for the other: a reader may see loads of two neighbouring passes.
    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
                  "the audio thread must never wait for the meter");
    float m_fLastLoad = 0.0f;
    std::atomic<float> m_prgLoads[kcRing];
    std::atomic<int> m_cEntries{0};
    int m_iNewest = 0;
    float m_fSampleRate = 0.0f;
    int m_cSamples = 0;
    CMicrosecondTimer m_Timer;
};

#include "kab/flow/CLoadMeter.h"

CLoadMeter::CLoadMeter()
{
    for (std::atomic<float>& fLoad : m_prgLoads)
        fLoad.store(0.0f, std::memory_order_relaxed);
}

void CLoadMeter::Start(float fSampleRate, int cSamples)
{
    m_fSampleRate = fSampleRate;
    m_cSamples = cSamples;
    m_Timer.Start();
}

void CLoadMeter::Stop()
{
    AddMeasurement(m_Timer.Elapsed());
}

void CLoadMeter::AddMeasurement(float fMicroseconds)
{
    // A pass of no samples has no duration to compare with.
    if (m_cSamples <= 0)
        return;
    // t / (n / r * 1e6) * 100 percent, written as r / n * (t / 10000).
    m_fLastLoad = m_fSampleRate / static_cast<float>(m_cSamples) * (fMicroseconds / 10000.0f);
    const int cEntries = m_cEntries.load(std::memory_order_relaxed);
    m_iNewest = cEntries < kcRing ? cEntries : (m_iNewest + 1) % kcRing;
    m_prgLoads[m_iNewest].store(m_fLastLoad, std::memory_order_relaxed);
    if (cEntries < kcRing)
        m_cEntries.store(cEntries + 1, std::memory_order_release);
}

float CLoadMeter::GetAverage() const
{
    const int cEntries = m_cEntries.load(std::memory_order_acquire);
    if (cEntries <= 0)
        return 0.0f;
    float fSum = 0.0f;
    for (int i = 0; i < cEntries; ++i)
        fSum += m_prgLoads[i].load(std::memory_order_relaxed);
    return fSum / static_cast<float>(cEntries);
}

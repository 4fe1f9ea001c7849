#include "kab/flow/CLoadMeter.h"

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
    if (m_cEntries < kcRing)
    {
        m_iNewest = m_cEntries;
        ++m_cEntries;
    }
    else
    {
        m_iNewest = (m_iNewest + 1) % kcRing;
    }
    m_prgLoads[m_iNewest] = m_fLastLoad;
    float fSum = 0.0f;
    for (int i = 0; i < m_cEntries; ++i)
        fSum += m_prgLoads[i];
    m_fAverage.store(fSum / static_cast<float>(m_cEntries), std::memory_order_relaxed);
}

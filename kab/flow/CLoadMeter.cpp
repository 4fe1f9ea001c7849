#include "kab/flow/CLoadMeter.h"

namespace
{
// 2^-20: below this share of its peak the running sum is summed afresh.
constexpr double kdResumFraction = 1.0 / 1048576.0;
} // namespace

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
        m_dSum += static_cast<double>(m_fLastLoad);
    }
    else
    {
        m_iNewest = m_iNewest + 1 == kcRing ? 0 : m_iNewest + 1;
        m_dSum += static_cast<double>(m_fLastLoad) - static_cast<double>(m_prgLoads[m_iNewest]);
    }
    m_prgLoads[m_iNewest] = m_fLastLoad;
    if (m_dSum > m_dPeak)
        m_dPeak = m_dSum;
    if (m_iNewest == kcRing - 1 || m_dSum < m_dPeak * kdResumFraction)
    {
        m_dSum = 0.0;
        for (int i = 0; i < m_cEntries; ++i)
            m_dSum += static_cast<double>(m_prgLoads[i]);
        m_dPeak = m_dSum;
    }
    m_fAverage.store(static_cast<float>(m_dSum / static_cast<double>(m_cEntries)), std::memory_order_relaxed);
}

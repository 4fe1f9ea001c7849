#include "Velto/modules/CModule_Velto.h"

#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"

CModule_Velto::CModule_Velto()
    : m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_pOut0(nullptr),
      m_pOut1(nullptr),
      m_pAheadCompensations(nullptr),
      m_cAheadCompensations(0),
      m_Transposer(2.0f)
{
    m_cInputs = 2;
    m_cOutputs = 2;
    m_bWantsSampleRate = true;
}

bool CModule_Velto::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut0);
    m_OutputPorts.BindOutput(1, &m_pOut1);
    // A module added after the rate was set gets no rate call: take it here.
    FollowSampleRate(m_pStream->GetSampleRate());
    return true;
}

// A static ratio makes the compensation static, except in a feedback run,
// where every sample is ticked and written one by one.
bool CModule_Velto::Prepare()
{
    m_pAheadCompensations = nullptr;
    m_cAheadCompensations = 0;
    m_OutputPorts.SetDynamic(0);
    if (m_InputPorts.IsStatic(1) && !m_bZMode)
        m_OutputPorts.SetStatic(1);
    else
        m_OutputPorts.SetDynamic(1);
    return true;
}

void CModule_Velto::Process(int cCount)
{
    if (m_OutputPorts.IsStatic(1))
    {
        m_Transposer.SetRatio(*m_pIn1);
        m_OutputPorts.FillStatic(1, cCount, m_Transposer.GetCompensation());
        m_Transposer.Process(m_pIn0, m_pOut0, cCount);
    }
    else
    {
        m_Transposer.Process(m_pIn0, m_pIn1, m_pOut0, m_pOut1, cCount);
        m_pOut1 += cCount;
    }
    m_pIn0 += cCount;
    m_pIn1 += cCount;
    m_pOut0 += cCount;
}

void CModule_Velto::Tick()
{
    m_Transposer.SetRatio(*m_pIn1++);
    *m_pOut0++ = m_Transposer.Process(*m_pIn0++);
    *m_pOut1++ = m_Transposer.GetCompensation();
}

// The grains draw from the process-wide rand() sequence: ticks in a row keep
// the order of the draws as long as no other module of the same feedback run
// draws from it, which the product's graph never builds.
bool CModule_Velto::TicksByBlock() const
{
    return true;
}

void CModule_Velto::TickBlock(int cCount)
{
    if (m_pOut1 == m_pAheadCompensations && cCount == m_cAheadCompensations)
        m_Transposer.ProcessAhead(m_pIn0, m_pIn1, m_pOut0, m_pOut1, cCount);
    else
        m_Transposer.Process(m_pIn0, m_pIn1, m_pOut0, m_pOut1, cCount);
    m_pIn0 += cCount;
    m_pIn1 += cCount;
    m_pOut0 += cCount;
    m_pOut1 += cCount;
}

// The compensation follows the ratio alone.
uint32_t CModule_Velto::WriteRunOutputsAhead(int cCount, uint32_t uCompleteInputs)
{
    if ((uCompleteInputs & 2) == 0)
        return 0;
    m_Transposer.CompensationsAhead(m_pIn1, m_pOut1, cCount);
    m_pAheadCompensations = m_pOut1;
    m_cAheadCompensations = cCount;
    return 2;
}

void CModule_Velto::SetSampleRate(float fRate)
{
    FollowSampleRate(fRate);
}

void CModule_Velto::FollowSampleRate(float fRate)
{
    if (!(fRate > 0.0f) || fRate == m_Transposer.GetSampleRate())
        return;
    try
    {
        m_Transposer.SetSampleRate(fRate);
    }
    catch (const std::bad_alloc&)
    {
        // The transposer keeps its previous rate and record and goes on.
    }
}

bool CModule_Velto::HandleEvent(const CEvent& event)
{
    if (event.etType != et_reset)
        return false;
    m_Transposer.Reset();
    return true;
}

CModule* CreateModule_Velto()
{
    return new (std::nothrow) CModule_Velto;
}

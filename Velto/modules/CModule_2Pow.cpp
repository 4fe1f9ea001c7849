/*
 * Converts semitones to a pitch ratio, per block in Process or per sample in Tick; Prepare decides
 * from the input's static state whether Process writes one static value or every sample.
 */
#include "Velto/modules/CModule_2Pow.h"

#include <new>

#include "Velto/dsp/PowerAndBalance.h"
#include "kab/module/SampleLoops.h"

CModule_2Pow::CModule_2Pow() : m_pIn(nullptr), m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 1;
}

bool CModule_2Pow::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// In a feedback run every sample is ticked, so the output stays dynamic there.
bool CModule_2Pow::Prepare()
{
    if (m_InputPorts.IsStatic(0) && !m_bZMode)
        m_OutputPorts.SetStatic(0);
    else
        m_OutputPorts.SetDynamic(0);
    return true;
}

void CModule_2Pow::Process(int cCount)
{
    if (m_OutputPorts.IsStatic(0))
    {
        // Only the first input sample is converted, yet the input pointer still moves past the
        // whole block so it stays in step.
        m_OutputPorts.FillStatic(0, cCount, FastSemitonesToRatio(*m_pIn));
        m_pIn += cCount;
        return;
    }
    const float* pIn = m_pIn;
    WriteSamples(m_pOut, cCount, [=](int i) { return FastSemitonesToRatio(pIn[i]); });
    m_pIn += cCount;
}

void CModule_2Pow::Tick()
{
    *m_pOut++ = FastSemitonesToRatio(*m_pIn++);
}

CModule* CreateModule_2Pow()
{
    return new (std::nothrow) CModule_2Pow;
}

#include "kab/module/CModule_Bounds.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

CModule_Bounds::CModule_Bounds()
    : m_pIn(nullptr), m_pOut(nullptr), m_fUpperBound(1.0f), m_fLowerBound(-1.0f)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 1;
}

CModule_Bounds::~CModule_Bounds() = default;

bool CModule_Bounds::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// Silence stays silence only while 0 lies within the bounds.
bool CModule_Bounds::Prepare()
{
    const bool bZero =
        m_InputPorts.IsZero(0) && m_fLowerBound <= 0.0f && m_fUpperBound >= 0.0f;
    SetOutputFlags(m_OutputPorts, 0, bZero, m_InputPorts.IsStatic(0), m_InputPorts.IsDynamic(0));
    return true;
}

void CModule_Bounds::Process(int cCount)
{
    if (m_OutputPorts.IsZero(0))
    {
        m_OutputPorts.Skip(0, cCount);
    }
    else if (m_OutputPorts.IsStatic(0))
    {
        m_OutputPorts.FillStatic(0, cCount, Clamp(*m_pIn, m_fLowerBound, m_fUpperBound));
    }
    else
    {
        // The bounds in locals: the loop's stores cannot change them, so it
        // runs on vectors.
        const float* pIn = m_pIn;
        const float fLower = m_fLowerBound;
        const float fUpper = m_fUpperBound;
        WriteSamples(m_pOut, cCount, [=](int i) { return Clamp(pIn[i], fLower, fUpper); });
    }
    m_pIn += cCount;
}

void CModule_Bounds::Tick()
{
    *m_pOut++ = Clamp(*m_pIn++, m_fLowerBound, m_fUpperBound) + kfDenormalGuard;
}

bool CModule_Bounds::TicksByBlock() const
{
    return true;
}

void CModule_Bounds::TickBlock(int cCount)
{
    const float* pIn = m_pIn;
    const float fLower = m_fLowerBound;
    const float fUpper = m_fUpperBound;
    WriteSamples(m_pOut, cCount, [=](int i) { return Clamp(pIn[i], fLower, fUpper) + kfDenormalGuard; });
    m_pIn += cCount;
}

bool CModule_Bounds::HandleEvent(const CEvent& event)
{
    if (event.etType == et_setUpperBound)
        m_fUpperBound = event.fValue;
    else if (event.etType == et_setLowerBound)
        m_fLowerBound = event.fValue;
    else
        return false;
    return true;
}

// The lower bound wins: not-a-number gives it, and with crossed bounds every
// value above the lower bound gives the upper one.
float CModule_Bounds::Clamp(float fValue, float fLower, float fUpper)
{
    if (!(fValue > fLower))
        return fLower;
    return fValue < fUpper ? fValue : fUpper;
}

CModule* CreateModule_Bounds()
{
    return new (std::nothrow) CModule_Bounds;
}

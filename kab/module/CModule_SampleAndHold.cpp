/*
 * Samples and holds input 0 on upward threshold crossings of input 1. Prepare marks the output
 * zero or static when no crossing can change it. Process fills those cases without reading the
 * inputs and otherwise runs Tick for each sample.
 */
#include "kab/module/CModule_SampleAndHold.h"

#include <cmath>
#include <new>

#include "kab/flow/CEvent.h"

CModule_SampleAndHold::CModule_SampleAndHold()
    : m_pIn0(nullptr), m_pIn1(nullptr), m_pOut(nullptr), m_fHeld(0.0f), m_fLastTrigger(0.0f),
      m_fThreshold(0.0f)
{
    m_cInputs = 2;
    m_cOutputs = 1;
}

CModule_SampleAndHold::~CModule_SampleAndHold() = default;

bool CModule_SampleAndHold::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// A constant trigger cannot cross the threshold within the sub-block, so the
// held value stands.
bool CModule_SampleAndHold::Prepare()
{
    // A held value within 1e-6 of 0 counts as silent.
    const bool bHeldSilent = std::fabs(m_fHeld) <= 1e-6f;
    if (m_InputPorts.IsStatic(1))
    {
        m_OutputPorts.SetStatic(0);
        if (bHeldSilent)
            m_OutputPorts.SetZero(0);
    }
    else if (m_InputPorts.IsZero(0) && bHeldSilent)
    {
        // A zero value input with a silent hold can only ever hold zero.
        m_OutputPorts.SetZero(0);
    }
    if (m_InputPorts.IsDynamic(1) && !m_InputPorts.IsStatic(0))
        m_OutputPorts.SetDynamic(0);
    return true;
}

void CModule_SampleAndHold::Process(int cCount)
{
    if (m_OutputPorts.IsZero(0))
    {
        m_OutputPorts.Skip(0, cCount);
        return;
    }
    if (m_OutputPorts.IsStatic(0))
    {
        m_OutputPorts.FillStatic(0, cCount, m_fHeld);
        return;
    }
    for (int i = 0; i < cCount; ++i)
        Tick();
}

void CModule_SampleAndHold::Tick()
{
    const float fTrigger = *m_pIn1++;
    const float fValue = *m_pIn0++;
    // Example with threshold 0.5: a trigger going from 0.4 to 0.6 samples; 0.5 to 0.5 or 0.6 to
    // 0.7 does not. The new value is output on that same sample.
    if (m_fLastTrigger <= m_fThreshold && m_fThreshold < fTrigger)
        m_fHeld = fValue;
    *m_pOut++ = m_fHeld;
    m_fLastTrigger = fTrigger;
}

bool CModule_SampleAndHold::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    // The set-value event sets the threshold, not the held value.
    m_fThreshold = event.fValue;
    return true;
}

CModule* CreateModule_SampleAndHold()
{
    return new (std::nothrow) CModule_SampleAndHold;
}

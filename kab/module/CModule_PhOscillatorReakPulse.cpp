/*
 * Writes one pulse sample per phase sample from input 0, passing input 1 as the increment and
 * input 2 as the width to PulseShape. Process reads a static input once and holds it for the
 * sub-block, with separate loops for a static width and for a static width and increment. Only
 * cursors that a loop reads per sample are advanced. Tick reads and advances all three for one
 * sample.
 */
#include "kab/module/CModule_PhOscillatorReakPulse.h"

#include <new>

#include "kab/module/OscillatorShapes.h"

CModule_PhOscillatorReakPulse::CModule_PhOscillatorReakPulse()
    : m_pIn0(nullptr), m_pIn1(nullptr), m_pIn2(nullptr), m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cInputs = 3;
    m_cOutputs = 1;
}

CModule_PhOscillatorReakPulse::~CModule_PhOscillatorReakPulse() = default;

bool CModule_PhOscillatorReakPulse::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_InputPorts.BindInput(2, &m_pIn2);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_PhOscillatorReakPulse::Prepare()
{
    // The output is flagged dynamic without looking at the inputs' flags, so even static or zero
    // inputs run the loops.
    m_OutputPorts.SetDynamic(0);
    return true;
}

void CModule_PhOscillatorReakPulse::Process(int cCount)
{
    const bool bStaticIncrement = m_InputPorts.IsStatic(1);
    if (m_InputPorts.IsStatic(2))
    {
        const float fWidth = *m_pIn2;
        if (bStaticIncrement)
        {
            const float fIncrement = *m_pIn1;
            for (int i = 0; i < cCount; ++i)
                *m_pOut++ = PulseShape(*m_pIn0++, fIncrement, fWidth);
            return;
        }
        for (int i = 0; i < cCount; ++i)
            *m_pOut++ = PulseShape(*m_pIn0++, *m_pIn1++, fWidth);
        return;
    }
    for (int i = 0; i < cCount; ++i)
        *m_pOut++ = PulseShape(*m_pIn0++, *m_pIn1++, *m_pIn2++);
}

void CModule_PhOscillatorReakPulse::Tick()
{
    *m_pOut++ = PulseShape(*m_pIn0++, *m_pIn1++, *m_pIn2++);
}

CModule* CreateModule_PhOscillatorReakPulse()
{
    return new (std::nothrow) CModule_PhOscillatorReakPulse;
}

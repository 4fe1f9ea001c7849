/*
 * Passes each phase sample from input 0, with its increment from input 1, through SawShape into
 * output 0. When input 1 is static, its first value serves the whole sub-block and its cursor
 * stays in place; otherwise, and always in Tick, both cursors advance per sample.
 */
#include "kab/module/CModule_PhOscillatorReakSaw.h"

#include <new>

#include "kab/module/OscillatorShapes.h"

CModule_PhOscillatorReakSaw::CModule_PhOscillatorReakSaw()
    : m_pIn0(nullptr), m_pIn1(nullptr), m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cInputs = 2;
    m_cOutputs = 1;
}

CModule_PhOscillatorReakSaw::~CModule_PhOscillatorReakSaw() = default;

bool CModule_PhOscillatorReakSaw::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_PhOscillatorReakSaw::Prepare()
{
    // Always dynamic, whatever the input flags say.
    m_OutputPorts.SetDynamic(0);
    return true;
}

void CModule_PhOscillatorReakSaw::Process(int cCount)
{
    if (m_InputPorts.IsStatic(1))
    {
        const float fIncrement = *m_pIn1;
        for (int i = 0; i < cCount; ++i)
            *m_pOut++ = SawShape(*m_pIn0++, fIncrement);
        return;
    }
    for (int i = 0; i < cCount; ++i)
        *m_pOut++ = SawShape(*m_pIn0++, *m_pIn1++);
}

void CModule_PhOscillatorReakSaw::Tick()
{
    *m_pOut++ = SawShape(*m_pIn0++, *m_pIn1++);
}

CModule* CreateModule_PhOscillatorReakSaw()
{
    return new (std::nothrow) CModule_PhOscillatorReakSaw;
}

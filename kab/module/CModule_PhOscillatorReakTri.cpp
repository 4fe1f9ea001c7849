/*
 * Passes each phase sample from input 0, with its increment from input 1, through TriangleShape
 * into output 0. A static increment is read once and its cursor left in place for the sub-block;
 * otherwise, and always in Tick, both cursors advance per sample.
 */
#include "kab/module/CModule_PhOscillatorReakTri.h"

#include <new>

#include "kab/module/OscillatorShapes.h"

CModule_PhOscillatorReakTri::CModule_PhOscillatorReakTri()
    : m_pIn0(nullptr), m_pIn1(nullptr), m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cInputs = 2;
    m_cOutputs = 1;
}

CModule_PhOscillatorReakTri::~CModule_PhOscillatorReakTri() = default;

bool CModule_PhOscillatorReakTri::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_PhOscillatorReakTri::Prepare()
{
    // Always dynamic, whatever the inputs' flags are.
    m_OutputPorts.SetDynamic(0);
    return true;
}

void CModule_PhOscillatorReakTri::Process(int cCount)
{
    if (m_InputPorts.IsStatic(1))
    {
        const float fIncrement = *m_pIn1;
        for (int i = 0; i < cCount; ++i)
            *m_pOut++ = TriangleShape(*m_pIn0++, fIncrement);
        return;
    }
    for (int i = 0; i < cCount; ++i)
        *m_pOut++ = TriangleShape(*m_pIn0++, *m_pIn1++);
}

void CModule_PhOscillatorReakTri::Tick()
{
    *m_pOut++ = TriangleShape(*m_pIn0++, *m_pIn1++);
}

CModule* CreateModule_PhOscillatorReakTri()
{
    return new (std::nothrow) CModule_PhOscillatorReakTri;
}

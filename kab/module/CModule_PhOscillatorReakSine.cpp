/*
 * Passes each phase sample from input 0 through SineShape into output 0, a sub-block at a time in
 * Process or one sample in Tick, advancing both cursors as it goes.
 */
#include "kab/module/CModule_PhOscillatorReakSine.h"

#include <new>

#include "kab/module/OscillatorShapes.h"

CModule_PhOscillatorReakSine::CModule_PhOscillatorReakSine() : m_pIn(nullptr), m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 1;
}

CModule_PhOscillatorReakSine::~CModule_PhOscillatorReakSine() = default;

bool CModule_PhOscillatorReakSine::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_PhOscillatorReakSine::Prepare()
{
    // Flagged dynamic without reading the input's flags, so a zero or static phase still runs the
    // loop.
    m_OutputPorts.SetDynamic(0);
    return true;
}

void CModule_PhOscillatorReakSine::Process(int cCount)
{
    for (int i = 0; i < cCount; ++i)
        *m_pOut++ = SineShape(*m_pIn++);
}

void CModule_PhOscillatorReakSine::Tick()
{
    *m_pOut++ = SineShape(*m_pIn++);
}

CModule* CreateModule_PhOscillatorReakSine()
{
    return new (std::nothrow) CModule_PhOscillatorReakSine;
}

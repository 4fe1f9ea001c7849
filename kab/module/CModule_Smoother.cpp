/*
 * Runs a one-pole smoother over one input: each sample moves the state a lag fraction (0.075 at
 * first, replaced by a set-lag event) of the way toward the input. Prepare flags the output zero
 * once the input is silent and the last output has settled, and Process then only skips and
 * advances the input; otherwise Process and Tick pass each sample through Step, which records the
 * last output for the next Prepare.
 */
#include "kab/module/CModule_Smoother.h"

#include <cmath>
#include <new>

#include "kab/flow/CEvent.h"

CModule_Smoother::CModule_Smoother()
    : m_pIn(nullptr), m_pOut(nullptr), m_fState(0.0f), m_fLag(0.075f), m_fLastOutput(0.0f)
{
    m_cInputs = 1;
    m_cOutputs = 1;
}

CModule_Smoother::~CModule_Smoother() = default;

bool CModule_Smoother::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// A constant non-silent input still moves the output, so the output then
// carries no flag at all.
bool CModule_Smoother::Prepare()
{
    if (m_InputPorts.IsZero(0) && std::fabs(m_fLastOutput) <= 4e-5f)
    {
        m_OutputPorts.SetZero(0);
        return true;
    }
    if (m_InputPorts.IsDynamic(0))
        m_OutputPorts.SetDynamic(0);
    return true;
}

// The 1e-8 keeps the recursion away from sub-normal numbers.
float CModule_Smoother::Step(float fInput)
{
    // Example: state 0, lag 0.075 and input 1 give 0.075 plus 1e-8 on the first step.
    m_fState = (fInput - m_fState) * m_fLag + m_fState + 1e-8f;
    m_fLastOutput = m_fState;
    return m_fState;
}

void CModule_Smoother::Process(int cCount)
{
    if (m_OutputPorts.IsZero(0))
    {
        m_OutputPorts.Skip(0, cCount);
        m_pIn += cCount;
        return;
    }
    for (int i = 0; i < cCount; ++i)
        *m_pOut++ = Step(*m_pIn++);
}

void CModule_Smoother::Tick()
{
    *m_pOut++ = Step(*m_pIn++);
}

bool CModule_Smoother::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setLag)
        return false;
    m_fLag = event.fValue;
    return true;
}

CModule* CreateModule_Smoother()
{
    return new (std::nothrow) CModule_Smoother;
}

/*
 * Maps each phase sample from input 0 through one of four shapes and writes the result to output
 * 0. SetShape stores two member-function pointers to matching template instances: one for a whole
 * sub-block and one for a single sample. This lets Process and Tick dispatch without a switch per
 * sample, and an et_setLFOShape event swaps the pair. Next keeps the last output in m_fLastOutput,
 * which the ramp and square shapes move toward their raw value. Init must run before Process or
 * Tick, since the constructor leaves both pointers null and Init fills them with the triangle.
 */
#include "kab/module/CModule_LFO.h"

#include <cmath>
#include <new>

#include "kab/flow/CEvent.h"

CModule_LFO::CModule_LFO()
    : m_pfnProcess(nullptr), m_pfnTick(nullptr), m_pIn(nullptr), m_pOut(nullptr),
      m_fLastOutput(0.0f)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 1;
}

CModule_LFO::~CModule_LFO() = default;

bool CModule_LFO::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    SetShape(ls_triangle);
    return true;
}

void CModule_LFO::SetShape(int iShape)
{
    switch (iShape)
    {
    case ls_ramp:
        m_pfnProcess = &CModule_LFO::ProcessShape<ls_ramp>;
        m_pfnTick = &CModule_LFO::TickShape<ls_ramp>;
        break;
    case ls_sine:
        m_pfnProcess = &CModule_LFO::ProcessShape<ls_sine>;
        m_pfnTick = &CModule_LFO::TickShape<ls_sine>;
        break;
    case ls_triangle:
        m_pfnProcess = &CModule_LFO::ProcessShape<ls_triangle>;
        m_pfnTick = &CModule_LFO::TickShape<ls_triangle>;
        break;
    case ls_square:
        m_pfnProcess = &CModule_LFO::ProcessShape<ls_square>;
        m_pfnTick = &CModule_LFO::TickShape<ls_square>;
        break;
    default:
        break;
    }
}

// The ramp and the square follow their raw shape through a one-pole step, so
// their jumps are smoothed; the sine and the triangle are written as they are.
template <int iShape>
float CModule_LFO::Next(float x)
{
    float& y = m_fLastOutput;
    switch (iShape)
    {
    case ls_ramp:
        // The raw ramp 2x − 1 runs from -1 to 1, and the output covers a quarter of the gap each
        // sample: from y = 0 with x = 1 it reaches 0.25, then 0.4375.
        y = y + (2.0f * x - 1.0f - y) * 0.25f;
        break;
    case ls_sine:
    {
        // u = 2π(x − 0.5) lies in [-π, π] for x in [0, 1], and 4/π·u − 4/π²·u|u| approximates sin
        // u; the sign flip turns sin u into sin 2πx. For example, x = 0.75 gives u = π/2, 2 − 1 =
        // 1, so y = -1.
        const float u = (x - 0.5f) * 6.2831855f;
        y = -(1.2732395f * u - 0.4052847f * u * std::fabs(u));
        break;
    }
    case ls_triangle:
        // x = 0 gives -1, x = 0.5 gives 1, and x = 1 gives -1 again, so the shape meets itself at
        // the wrap.
        y = x < 0.5f ? 4.0f * x - 1.0f : 3.0f - 4.0f * x;
        break;
    default:
        // The raw square is -1 for the first half of the phase and +1 for the second, and the
        // output covers a fifth of the gap each sample.
        y = y + ((x < 0.5f ? -1.0f : 1.0f) - y) * 0.2f;
        break;
    }
    return y;
}

template <int iShape>
void CModule_LFO::ProcessShape(int cCount)
{
    for (int i = 0; i < cCount; ++i)
        *m_pOut++ = Next<iShape>(*m_pIn++);
}

template <int iShape>
void CModule_LFO::TickShape()
{
    *m_pOut++ = Next<iShape>(*m_pIn++);
}

// The kernel writes every sample whatever the flags say.
bool CModule_LFO::Prepare()
{
    // A zero or static phase gives the output the same flag; for a dynamic phase no output flag is
    // set here.
    if (m_InputPorts.IsZero(0))
        m_OutputPorts.SetZero(0);
    else if (m_InputPorts.IsStatic(0))
        m_OutputPorts.SetStatic(0);
    return true;
}

void CModule_LFO::Process(int cCount)
{
    (this->*m_pfnProcess)(cCount);
}

void CModule_LFO::Tick()
{
    (this->*m_pfnTick)();
}

bool CModule_LFO::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setLFOShape)
        return false;
    // Any other value keeps the current shape.
    SetShape(event.iValue);
    return true;
}

CModule* CreateModule_LFO()
{
    return new (std::nothrow) CModule_LFO;
}

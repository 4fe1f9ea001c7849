/*
 * Passes input 0 to output 0 and carries the input's zero, static and dynamic flags over
 * unchanged.
 */
#include "kab/module/CModule_Copy.h"

#include <new>

#include "kab/module/SampleLoops.h"

CModule_Copy::CModule_Copy() : m_pIn(nullptr), m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 1;
}

CModule_Copy::~CModule_Copy() = default;

bool CModule_Copy::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_Copy::Prepare()
{
    SetOutputFlags(m_OutputPorts, 0, m_InputPorts.IsZero(0), m_InputPorts.IsStatic(0),
                   m_InputPorts.IsDynamic(0));
    return true;
}

void CModule_Copy::Process(int cCount)
{
    // A zero output only moves the output cursor, a static output repeats the first input sample,
    // and otherwise the samples are copied. The input cursor moves by cCount in every case.
    if (m_OutputPorts.IsZero(0))
        m_OutputPorts.Skip(0, cCount);
    else if (m_OutputPorts.IsStatic(0))
        m_OutputPorts.FillStatic(0, cCount, *m_pIn);
    else
        CopySamples(m_pOut, m_pIn, cCount);
    m_pIn += cCount;
}

void CModule_Copy::Tick()
{
    *m_pOut++ = *m_pIn++ + kfDenormalGuard;
}

CModule* CreateModule_Copy()
{
    return new (std::nothrow) CModule_Copy;
}

#include "kab/module/CModule_Static.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

CModule_Static::CModule_Static() : m_fValue(0.0f), m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cOutputs = 1;
}

CModule_Static::~CModule_Static() = default;

bool CModule_Static::Init()
{
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_Static::Prepare()
{
    SetOutputFlags(m_OutputPorts, 0, IsNearZero(m_fValue), true, false);
    return true;
}

// The value is written even when it is near enough to 0 to flag the output
// silent, so the buffer always holds it.
void CModule_Static::Process(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, m_fValue);
}

bool CModule_Static::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    m_fValue = event.fValue;
    return true;
}

CModule* CreateModule_Static()
{
    return new (std::nothrow) CModule_Static;
}

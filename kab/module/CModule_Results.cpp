/*
 * Forwards its input into the module's result buffer. Init reserves storage up front and fails if
 * that fails. Process pushes each sub-block whole. A size event sets both m_cResults and the
 * buffer size.
 */
#include "kab/module/CModule_Results.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/CResults.h"

CModule_Results::CModule_Results() : m_pInput(nullptr)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 0;
    m_cResults = 1;
    m_bAlwaysRun = true;
}

CModule_Results::~CModule_Results() = default;

bool CModule_Results::Init()
{
    m_InputPorts.BindInput(0, &m_pInput);
    return m_pResults->Reserve(kcReservedValues);
}

void CModule_Results::Process(int cCount)
{
    m_pResults->Push(m_pInput, cCount);
    m_pInput += cCount;
}

bool CModule_Results::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setSize)
        return false;
    m_cResults = event.iValue;
    m_pResults->Resize(event.iValue);
    return true;
}

CModule* CreateModule_Results()
{
    return new (std::nothrow) CModule_Results;
}

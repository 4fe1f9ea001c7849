#include "kab/module/CModule_Buffer.h"

#include <new>

CModule_Buffer::CModule_Buffer() : m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cOutputs = 1;
}

CModule_Buffer::~CModule_Buffer() = default;

bool CModule_Buffer::Init()
{
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// Only the cursor moves past the samples the stream wrote.
void CModule_Buffer::Process(int cCount)
{
    m_pOut += cCount;
}

CModule* CreateModule_Buffer()
{
    return new (std::nothrow) CModule_Buffer;
}

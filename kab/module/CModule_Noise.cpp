#include "kab/module/CModule_Noise.h"

#include <atomic>
#include <new>

// Instances may be built on several threads at once (one stream per plug-in
// instance), so the counter is atomic.
static std::atomic<uint32_t> s_uNextSeed(CModule_Noise::kuFirstSeed);

CModule_Noise::CModule_Noise() : CModule_Noise(s_uNextSeed.fetch_add(1u))
{
}

CModule_Noise::CModule_Noise(uint32_t uSeed) : m_uState(uSeed), m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cOutputs = 1;
}

CModule_Noise::~CModule_Noise() = default;

bool CModule_Noise::Init()
{
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

uint32_t CModule_Noise::NextState(uint32_t uState)
{
    uState = uState * 69069u + 1u;
    return uState == 0xFFFFFFFFu ? 0u : uState;
}

// The state read as a signed 32-bit number, scaled by 2^-31, is the sample.
void CModule_Noise::Process(int cCount)
{
    for (int i = 0; i < cCount; ++i)
    {
        m_uState = NextState(m_uState);
        *m_pOut++ = static_cast<float>(static_cast<int32_t>(m_uState)) * (1.0f / 2147483648.0f);
    }
}

CModule* CreateModule_Noise()
{
    return new (std::nothrow) CModule_Noise;
}

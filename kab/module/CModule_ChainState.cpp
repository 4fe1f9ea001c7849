#include "kab/module/CModule_ChainState.h"

#include <new>

#include "kab/flow/CChain.h"
#include "kab/flow/CEvent.h"

CModule_ChainState::CModule_ChainState()
    : m_pVoiceIndexOut(nullptr), m_pLayerOut(nullptr), m_fVoiceIndex(0.0f), m_fLayer(0.0f)
{
    m_cOutputs = 2;
}

CModule_ChainState::~CModule_ChainState() = default;

// A module never moves between chains, so its index is fixed here.
bool CModule_ChainState::Init()
{
    m_OutputPorts.BindOutput(0, &m_pVoiceIndexOut);
    m_OutputPorts.BindOutput(1, &m_pLayerOut);
    m_fVoiceIndex = static_cast<float>(m_iChain - ct_dynamic);
    return true;
}

// The layer changes with every voice allocation of the chain.
bool CModule_ChainState::Prepare()
{
    m_fLayer = m_pChain != nullptr ? static_cast<float>(m_pChain->GetLayer()) : 0.0f;
    m_OutputPorts.SetStatic(0);
    m_OutputPorts.SetStatic(1);
    return true;
}

void CModule_ChainState::Process(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, m_fVoiceIndex);
    m_OutputPorts.FillStatic(1, cCount, m_fLayer);
}

CModule* CreateModule_ChainState()
{
    return new (std::nothrow) CModule_ChainState;
}

#include "kab/flow/CChain.h"

#include <algorithm>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/CModule.h"

CChain::CChain()
    : m_pStream(nullptr), m_cOrder(0), m_prgOrder(), m_bEnabled(false), m_iChain(0), m_iLayer(0),
      m_bRebuild(false), m_bZMode(false), m_prgiBlockRun(), m_prgbComputed()
{
    m_vVisitedKeys.reserve(kcMaxModules);
    m_vModules.reserve(kcMaxModules);
    m_vUpstreamKeys.reserve(kcMaxModules);
    m_vNewOrder.reserve(kcMaxModules);
}

CChain::~CChain()
{
    for (ModuleEntry& entry : m_vModules)
        delete entry.pModule;
}

bool CChain::Init(int iChain, CAudioStream* pStream)
{
    m_iChain = iChain;
    m_pStream = pStream;
    return true;
}

bool CChain::AddModule(CModule* pModule, int iKey)
{
    if (static_cast<int>(m_vModules.size()) >= kcMaxModules)
        return false;
    m_vModules.push_back({pModule, iKey});
    m_bRebuild = true;
    return true;
}

CModule* CChain::FindModule(int iKey) const
{
    for (const ModuleEntry& entry : m_vModules)
        if (entry.iKey == iKey)
            return entry.pModule;
    return nullptr;
}

void CChain::SetEnabled(bool bEnabled)
{
    if (bEnabled == m_bEnabled)
        return;
    m_bEnabled = bEnabled;
    for (ModuleEntry& entry : m_vModules)
        entry.pModule->ActivityChanged(bEnabled ? ar_chainEnabled : ar_chainDisabled);
    // Post-chain modules read voice chains that come and go.
    if (m_pStream != nullptr)
        m_pStream->InvalidatePostInputs();
}

bool CChain::HandleEvent(const CEvent& event)
{
    if (event.etType == et_setChainEnabled)
    {
        SetEnabled(event.iValue != 0);
        return true;
    }
    CModule* pModule = FindModule(event.iModule);
    if (pModule == nullptr)
        return false;
    if (event.etType == et_clearOutputs)
    {
        pModule->ClearOutputs();
        return true;
    }
    return pModule->HandleEvent(event);
}

void CChain::ClearMarks()
{
    for (ModuleEntry& entry : m_vModules)
        entry.pModule->Unmark();
}

void CChain::NotifyActivity()
{
    for (ModuleEntry& entry : m_vModules)
        entry.pModule->UpdateActivity();
}

void CChain::InvalidateInputs()
{
    for (ModuleEntry& entry : m_vModules)
        entry.pModule->InvalidateInputs();
}

bool CChain::AllVoiceModulesFinished() const
{
    for (const ModuleEntry& entry : m_vModules)
    {
        const CModule* pModule = entry.pModule;
        if (pModule->GetVoiceControl() && pModule->IsMarked() && !pModule->IsFinished())
            return false;
    }
    return true;
}

bool CChain::Contains(const std::vector<int32_t>& vKeys, int iKey)
{
    return std::find(vKeys.begin(), vKeys.end(), iKey) != vKeys.end();
}

bool CChain::IsOnLoop(int iKey, int iTarget)
{
    CModule* pModule = FindModule(iKey);
    if (pModule == nullptr)
        return false;
    m_vVisitedKeys.push_back(iKey);
    const int cInputs = pModule->GetInputCount();
    int iChain = 0;
    int iSource = 0;
    for (int i = 0; i < cInputs; ++i)
    {
        pModule->GetConnection(i, &iChain, &iSource, nullptr);
        if (iChain == m_iChain && iSource == iTarget)
            return true;
    }
    for (int i = 0; i < cInputs; ++i)
    {
        pModule->GetConnection(i, &iChain, &iSource, nullptr);
        if (iChain == m_iChain && !Contains(m_vVisitedKeys, iSource) && IsOnLoop(iSource, iTarget))
            return true;
    }
    return false;
}

void CChain::CollectUpstream(int iKey)
{
    CModule* pModule = FindModule(iKey);
    if (pModule == nullptr)
        return;
    const int cInputs = pModule->GetInputCount();
    for (int i = 0; i < cInputs; ++i)
    {
        int iChain = 0;
        int iSource = 0;
        pModule->GetConnection(i, &iChain, &iSource, nullptr);
        if (iChain != m_iChain || Contains(m_vUpstreamKeys, iSource))
            continue;
        m_vUpstreamKeys.push_back(iSource);
        CollectUpstream(iSource);
    }
}

bool CChain::RebuildOrder()
{
    // A disabled chain keeps its stale order until it is enabled or a jump is
    // requested.
    if (!m_bRebuild || !(m_bEnabled || (m_pStream != nullptr && m_pStream->GetJump())))
        return false;
    m_vNewOrder.clear();
    const int cModules = static_cast<int>(m_vModules.size());
    for (int iIndex = 0; iIndex < cModules; ++iIndex)
    {
        CModule* pModule = m_vModules[iIndex].pModule;
        pModule->InvalidateInputs();
        if (!pModule->IsMarked())
            continue;
        const int iKey = m_vModules[iIndex].iKey;
        m_vVisitedKeys.clear();
        pModule->SetZMode(IsOnLoop(iKey, iKey));
        if (m_vNewOrder.empty())
        {
            m_vNewOrder.push_back(iIndex);
            continue;
        }
        m_vUpstreamKeys.clear();
        CollectUpstream(iKey);
        // Right after the last module already ordered that feeds this one; a
        // module fed by none of them goes to the front.
        int iInsert = 0;
        for (int i = static_cast<int>(m_vNewOrder.size()) - 1; i >= 0; --i)
        {
            if (Contains(m_vUpstreamKeys, m_vModules[m_vNewOrder[i]].iKey))
            {
                iInsert = i + 1;
                break;
            }
        }
        m_vNewOrder.insert(m_vNewOrder.begin() + iInsert, iIndex);
    }
    m_cOrder = static_cast<int32_t>(m_vNewOrder.size());
    m_bZMode = false;
    for (int i = 0; i < m_cOrder; ++i)
    {
        OrderEntry& entry = m_prgOrder[i];
        entry.iModule = m_vNewOrder[i];
        entry.bActive = false;
        entry.pModule = m_vModules[entry.iModule].pModule;
        entry.pModule->SetOrder(i);
        if (entry.pModule->GetZMode())
            m_bZMode = true;
    }
    m_bRebuild = false;
    return true;
}

void CChain::PrepareAll(bool bFeedback)
{
    if (!bFeedback)
    {
        for (int i = 0; i < m_cOrder; ++i)
            m_prgOrder[i].bActive = m_prgOrder[i].pModule->PrepareBlock();
        return;
    }
    for (int i = 0; i < m_cOrder; ++i)
        m_prgOrder[i].pModule->BeginBlock();
    for (int i = 0; i < m_cOrder; ++i)
        m_prgOrder[i].bActive = m_prgOrder[i].pModule->PrepareBlockFeedback();
}

void CChain::Run(int cCount)
{
    int a = 0;
    while (a < m_cOrder)
    {
        const OrderEntry& entry = m_prgOrder[a];
        if (entry.bActive && entry.pModule->GetZMode())
        {
            int b = a;
            while (b + 1 < m_cOrder && m_prgOrder[b + 1].bActive && m_prgOrder[b + 1].pModule->GetZMode())
                ++b;
            for (int i = a; i <= b; ++i)
                m_prgOrder[i].pModule->Tick();
            for (int i = a; i <= b; ++i)
                m_prgOrder[i].pModule->RebindFeedbackInputs();
            if (cCount > 1 && !TickRestByBlock(a, b, cCount))
                for (int n = 1; n < cCount; ++n)
                    for (int i = a; i <= b; ++i)
                        m_prgOrder[i].pModule->Tick();
            a = b + 1;
            continue;
        }
        if (entry.bActive)
            entry.pModule->Process(cCount);
        else
            entry.pModule->ZeroProcess(cCount);
        ++a;
    }
}

// The samples after the first of the feedback run a .. b, module by module.
// Ticking, a module reads through an input from a module before it in the run
// the sample of the same step, and from one at or after it (feedback) the
// sample of the step before; computed in a row, it needs both sources to hold
// their samples for the sub-block first. A module that already holds its
// outputs (a delay that has read its sub-block ahead) breaks the loop: the
// others follow in an order where every source inside the run comes first,
// and it takes its inputs last. False, with nothing done, when no module holds
// its outputs, a module cannot tick in a row, or the sources still close a
// loop.
bool CChain::TickRestByBlock(int iFirst, int iLast, int cCount)
{
    int cHeld = 0;
    for (int i = iFirst; i <= iLast; ++i)
    {
        const CModule* pModule = m_prgOrder[i].pModule;
        if (!pModule->TicksByBlock())
            return false;
        m_prgbComputed[i] = pModule->HoldsRunOutputs(cCount);
        if (m_prgbComputed[i])
            m_prgiBlockRun[cHeld++] = i;
    }
    if (cHeld == 0)
        return false;
    int cQueued = cHeld;
    for (bool bProgress = true; bProgress;)
    {
        bProgress = false;
        for (int i = iFirst; i <= iLast; ++i)
        {
            if (m_prgbComputed[i] || !SourcesComputed(i, iFirst, iLast))
                continue;
            m_prgbComputed[i] = true;
            m_prgiBlockRun[cQueued++] = i;
            bProgress = true;
        }
    }
    if (cQueued != iLast - iFirst + 1)
        return false;
    const int cRest = cCount - 1;
    for (int k = cHeld; k < cQueued; ++k)
        m_prgOrder[m_prgiBlockRun[k]].pModule->TickBlock(cRest);
    for (int k = 0; k < cHeld; ++k)
        m_prgOrder[m_prgiBlockRun[k]].pModule->TickBlock(cRest);
    return true;
}

// Whether every source of the module at the position that ticks in the run
// iFirst .. iLast holds its samples already. Sources outside the run are not
// written while it runs, so they read the same either way.
bool CChain::SourcesComputed(int iPosition, int iFirst, int iLast) const
{
    const CModule* pModule = m_prgOrder[iPosition].pModule;
    const int cInputs = pModule->GetInputCount();
    for (int i = 0; i < cInputs; ++i)
    {
        const InputPort& port = pModule->GetInputPort(i);
        const CModule* pSource = port.pSourceModule;
        if (port.brRule == br_unconnected || pSource == nullptr || pSource->GetChainId() != m_iChain)
            continue;
        const int iSource = pSource->GetOrder();
        if (iSource < iFirst || iSource > iLast || m_prgOrder[iSource].pModule != pSource)
            continue;
        if (!m_prgbComputed[iSource])
            return false;
    }
    return true;
}

#include "kab/flow/CChain.h"

#include <algorithm>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/CModule.h"

CChain::CChain()
    : m_pStream(nullptr), m_cOrder(0), m_prgOrder(), m_bEnabled(false), m_iChain(0), m_iLayer(0), m_bRebuild(false),
      m_bZMode(false)
{
    m_vpModules.reserve(kcMaxChainModules);
    m_viFirstOfKey.reserve(kcMaxChainModules);
}

CChain::~CChain()
{
    for (CModule* pModule : m_vpModules)
        delete pModule;
}

bool CChain::Init(int iChain, CAudioStream* pStream)
{
    m_iChain = iChain;
    m_pStream = pStream;
    return true;
}

bool CChain::AddModule(CModule* pModule, int iKey)
{
    const int iIndex = static_cast<int>(m_vpModules.size());
    if (iIndex >= kcMaxChainModules)
        return false;
    const int iFirstOfKey = m_Keys.Add(iKey, iIndex);
    m_bSharedKeys = m_bSharedKeys || iFirstOfKey != iIndex;
    m_vpModules.push_back(pModule);
    m_viFirstOfKey.push_back(iFirstOfKey);
    pModule->SetChainIndex(iIndex);
    m_Marks.Add(iIndex, pModule->IsMarked());
    const int cInputs = pModule->GetInputCount();
    m_Sources.AddModule(cInputs);
    m_Search.AddModule(iIndex + 1);
    m_Remembered.AddModule(iFirstOfKey, cInputs, m_Sources.GetEndSlot(iIndex));
    m_Runs.AddInputs(cInputs);
    m_bRebuild = true;
    return true;
}

CModule* CChain::FindModule(int iKey) const
{
    const int iIndex = FindIndex(iKey);
    return iIndex >= 0 ? m_vpModules[static_cast<size_t>(iIndex)] : nullptr;
}

bool CChain::Connect(int iIndex, int iInput, int iSourceChain, int iSourceKey, int iSourceOutput)
{
    CModule* pModule = m_vpModules[static_cast<size_t>(iIndex)];
    if (!pModule->Connect(iInput, iSourceChain, iSourceKey, iSourceOutput))
        return false;
    if (m_Sources.IsListed())
        ListSource(iIndex, iInput);
    // The connections of the marked modules order the chain, and so do those
    // of an unmarked module whose key later modules share. Marks that change
    // ask for their own rebuilds (MarkReached).
    if (pModule->IsMarked() || m_bSharedKeys)
        m_bRebuild = true;
    return true;
}

void CChain::SetEnabled(bool bEnabled)
{
    if (bEnabled == m_bEnabled)
        return;
    m_bEnabled = bEnabled;
    for (CModule* pModule : m_vpModules)
        pModule->ActivityChanged(bEnabled ? ar_chainEnabled : ar_chainDisabled);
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
        pModule->ClearOutputs(m_pStream != nullptr ? m_pStream->GetLongestBlockLength()
                                                   : COutputManager::kcBufferSamples);
        return true;
    }
    return pModule->TakeEvent(event);
}

void CChain::ReachUnreached(int iIndex)
{
    if (!m_Sources.IsListed())
        ListSources();
    m_Marks.SetReached(iIndex);
    const int32_t* piEnd = m_Sources.ReachEnd(iIndex);
    for (const int32_t* pi = m_Sources.ReachOf(iIndex); pi != piEnd; ++pi)
    {
        if (*pi < 0)
            continue;
        const int iChain = *pi >> CSourceList::kcReachIndexBits;
        const int iSource = *pi & (kcMaxChainModules - 1);
        CChain* pChain = iChain == 0 ? this : m_pStream->GetChainHeld(iChain);
        pChain->Reach(iSource);
    }
}

// The chain holds each module's mark as a bit, so the modules whose mark
// changes are found and marked here, without asking them back.
void CChain::MarkReached()
{
    const int cWords = (static_cast<int>(m_vpModules.size()) + 63) / 64;
    const bool bChanged = m_Marks.MarkReached(cWords, [this](int iIndex, bool bMarked) {
        m_vpModules[static_cast<size_t>(iIndex)]->TakeMark(bMarked);
    });
    if (bChanged)
        m_bRebuild = true;
}

void CChain::InvalidateInputs()
{
    for (CModule* pModule : m_vpModules)
        pModule->InvalidateInputs();
}

bool CChain::AllVoiceModulesFinished() const
{
    for (const CModule* pModule : m_vpModules)
        if (pModule->GetVoiceControl() && pModule->IsMarked() && !pModule->IsFinished())
            return false;
    return true;
}

void CChain::ListSources()
{
    m_Sources.ListAll(*this);
    m_Search.Forget();
}

void CChain::ListSource(int iIndex, int iInput)
{
    if (m_Sources.List(*this, iIndex, iInput))
        m_Search.Forget();
}

const CRememberedOrders::Order* CChain::FindRemembered(uint64_t uSignature)
{
    const std::vector<int32_t>& viSources = m_Sources.GetInChain();
    if (const CRememberedOrders::Order* pOrder = m_Remembered.Find(uSignature, m_Marks.GetMarked(), viSources))
        return pOrder;
    if (m_pStream == nullptr || m_iChain < ct_dynamic)
        return nullptr;
    const int cChains = m_pStream->GetDynamicChainCount();
    for (int i = 0; i < cChains; ++i)
    {
        const CChain* pChain = m_pStream->GetChainHeld(ct_dynamic + i);
        if (pChain == nullptr || pChain == this || !m_Remembered.MayShareWith(pChain->GetRememberedOrders()))
            continue;
        const CRememberedOrders& other = pChain->GetRememberedOrders();
        const CRememberedOrders::Order* pOrder = other.Find(uSignature, m_Marks.GetMarked(), viSources);
        if (pOrder != nullptr && m_Remembered.IsLayoutTwin(other, pChain->GetId() - ct_dynamic))
            return pOrder;
    }
    return nullptr;
}

bool CChain::RebuildOrder()
{
    // A disabled chain keeps its stale order until it is enabled or a jump is
    // requested.
    if (!m_bRebuild || !(m_bEnabled || (m_pStream != nullptr && m_pStream->GetJump())))
        return false;
    if (!m_Sources.IsListed())
        ListSources();
    const int cModules = static_cast<int>(m_vpModules.size());
    const int cWords = (cModules + 63) / 64;
    RebuildScratch scratch;
    std::fill(scratch.rguZModeChanged, scratch.rguZModeChanged + kcChainWords, uint64_t{0});
    std::fill(scratch.rgPlaces, scratch.rgPlaces + cModules, RebuildPlaces{-1, -1});
    // The places before the rebuild, from the order that the pass reads.
    for (int i = 0; i < m_cOrder; ++i)
        scratch.rgPlaces[m_prgOrder[i].iIndex].iOld = static_cast<int16_t>(i);
    const uint64_t uSignature = CRememberedOrders::Signature(m_Sources.GetHash(), m_Marks.GetMarked(), cWords);
    const CRememberedOrders::Order* pRemembered = FindRemembered(uSignature);
    if (pRemembered != nullptr)
    {
        scratch.cOrder = pRemembered->cOrder;
        std::copy(pRemembered->viOrder.begin(), pRemembered->viOrder.begin() + scratch.cOrder, scratch.rgiOrder);
    }
    else
    {
        uint64_t rguZModeByIndex[kcChainWords];
        scratch.cOrder = m_Search.Search(m_Sources, m_viFirstOfKey.data(), m_Marks.GetMarked(), cModules,
                                         scratch.rgiOrder, rguZModeByIndex);
        std::fill(scratch.rguZMode, scratch.rguZMode + kcChainWords, uint64_t{0});
        for (int i = 0; i < scratch.cOrder; ++i)
            if (HasBit(rguZModeByIndex, scratch.rgiOrder[i]))
                SetBit(scratch.rguZMode, i);
    }
    const uint64_t* puZMode = pRemembered != nullptr ? pRemembered->rguZMode : scratch.rguZMode;
    m_cOrder = scratch.cOrder;
    for (int i = 0; i < m_cOrder; ++i)
        scratch.rgPlaces[scratch.rgiOrder[i]].iNew = static_cast<int16_t>(i);
    // Each ordered module takes its zmode, noting whether that changed it,
    // before any is checked for a binding the new order voids.
    for (int i = 0; i < m_cOrder; ++i)
    {
        const int iIndex = scratch.rgiOrder[i];
        CModule* pModule = m_vpModules[static_cast<size_t>(iIndex)];
        const bool bZMode = HasBit(puZMode, i);
        if (bZMode != pModule->GetZMode())
            SetBit(scratch.rguZModeChanged, iIndex);
        pModule->SetZMode(bZMode);
    }
    m_bZMode = false;
    for (int i = 0; i < m_cOrder; ++i)
    {
        OrderEntry& entry = m_prgOrder[i];
        entry.iIndex = scratch.rgiOrder[i];
        entry.bActive = false;
        entry.pModule = m_vpModules[static_cast<size_t>(entry.iIndex)];
        entry.pModule->SetOrder(i);
        entry.bZMode = entry.pModule->GetZMode();
        InvalidateReordered(scratch, entry.iIndex);
        m_bZMode = m_bZMode || entry.bZMode;
    }
    m_bRebuild = false;
    m_Runs.Forget();
    if (pRemembered == nullptr)
        m_Remembered.Remember(uSignature, m_Marks.GetMarked(), m_Sources.GetInChain(), m_prgOrder, m_cOrder);
    return true;
}

// An input binds to its source by rule (CInputManager::Resolve): read late
// when both run in zmode in this chain and the source comes at or after the
// module, else as it is. Only a zmode module's binding can follow the order,
// so a module keeps its binding through a rebuild unless its zmode changed,
// or it runs in zmode and one of its sources in the chain moved to the other
// side of it. A module that had no place had no binding to keep.
void CChain::InvalidateReordered(const RebuildScratch& scratch, int iIndex) const
{
    CModule* pModule = m_vpModules[static_cast<size_t>(iIndex)];
    const int iOld = scratch.rgPlaces[iIndex].iOld;
    const int iNew = scratch.rgPlaces[iIndex].iNew;
    bool bInvalid = iOld < 0 || HasBit(scratch.rguZModeChanged, iIndex);
    if (!bInvalid && pModule->GetZMode())
    {
        const int32_t* piEnd = m_Sources.InChainEnd(iIndex);
        for (const int32_t* pi = m_Sources.InChainOf(iIndex); pi != piEnd && !bInvalid; ++pi)
        {
            if (*pi < 0)
                continue;
            const int iOldSource = scratch.rgPlaces[*pi].iOld;
            const int iNewSource = scratch.rgPlaces[*pi].iNew;
            bInvalid = iOldSource < 0 || iNewSource < 0 || (iOldSource >= iOld) != (iNewSource >= iNew);
        }
    }
    if (bInvalid)
        pModule->InvalidateInputs();
}

void CChain::PrepareAll(bool bFeedback, uint64_t& uFlagsVersion)
{
    // A module that resolves its inputs again may bind other sources: the
    // runs' view of them is found again before the chain runs. A module's
    // preparation may end the chain's voice, which disables the chain: the
    // modules after it then stay as they are.
    bool bResolving = false;
    if (!bFeedback)
    {
        for (int i = 0; i < m_cOrder; ++i)
        {
            CModule* pModule = m_prgOrder[i].pModule;
            bResolving |= pModule->InputsUnresolved();
            m_prgOrder[i].bActive = !m_bEnabled || pModule->PrepareBlock(uFlagsVersion);
        }
    }
    else
    {
        // Each module begins its sub-block just before it binds: a feedback
        // input, whose source may not have begun yet, binds to the last
        // sample that the source wrote as its beginning would leave it
        // (OutputPort::LastWritten).
        for (int i = 0; i < m_cOrder; ++i)
        {
            CModule* pModule = m_prgOrder[i].pModule;
            bResolving |= pModule->InputsUnresolved();
            if (m_bEnabled)
                m_prgOrder[i].bActive = pModule->PrepareBlockFeedback(uFlagsVersion);
            else
                m_prgOrder[i].bActive = pModule->BeginBlockUnprepared(uFlagsVersion);
        }
    }
    if (bResolving)
        m_Runs.Forget();
}

void CChain::Run(int cCount)
{
    // Only feedback runs read the plans: a chain with no module on a loop
    // needs none.
    if (!m_Runs.IsPlanned() && m_bZMode)
        m_Runs.Plan(m_prgOrder, m_cOrder);
    int a = 0;
    while (a < m_cOrder)
    {
        const OrderEntry& entry = m_prgOrder[a];
        if (entry.bActive && entry.bZMode)
        {
            int b = a;
            while (b + 1 < m_cOrder && m_prgOrder[b + 1].bActive && m_prgOrder[b + 1].bZMode)
                ++b;
            for (int i = a; i <= b; ++i)
                m_prgOrder[i].pModule->Tick();
            for (int i = a; i <= b; ++i)
                m_prgOrder[i].pModule->RebindFeedbackInputs();
            if (cCount > 1)
                m_Runs.TickRest(m_prgOrder, a, b, cCount - 1);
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

void CChain::AskForModules() const
{
    for (int i = 0; i < m_cOrder; ++i)
        __builtin_prefetch(m_prgOrder[i].pModule);
}

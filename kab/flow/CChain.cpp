#include "kab/flow/CChain.h"

#include <algorithm>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/CModule.h"

namespace
{
// A 64-bit mix (splitmix64's finaliser): every input bit moves about half of
// the output bits.
uint64_t Mix(uint64_t u)
{
    u = (u ^ (u >> 30)) * 0xbf58476d1ce4e5b9ull;
    u = (u ^ (u >> 27)) * 0x94d049bb133111ebull;
    return u ^ (u >> 31);
}

uint64_t MixSource(size_t iSlot, int32_t iSource)
{
    return Mix(static_cast<uint64_t>(iSlot) << 32 | static_cast<uint32_t>(iSource));
}
}

CChain::CChain()
    : m_pStream(nullptr), m_cOrder(0), m_prgOrder(), m_bEnabled(false), m_iChain(0), m_iLayer(0),
      m_bRebuild(false), m_rguReached(), m_rguMarked(), m_rguMarkPending(), m_prgiFirstSource(), m_prgiVisit(),
      m_prgiLowVisit(), m_prgbOnStack(), m_prgiNextSource(),
      m_prgiPath(), m_prgiComponentStack(), m_cVisits(0), m_cComponentStack(0), m_bZMode(false), m_prgRunPlans(), m_prgbComputed(), m_prguAhead(),
      m_prguOffered(), m_prgiTicked(), m_rgSchedules(), m_prgSteps()
{
    m_vModules.reserve(kcMaxModules);
    m_vKeyIndex.reserve(kcMaxModules);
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
    const int iIndex = static_cast<int>(m_vModules.size());
    if (iIndex >= kcMaxModules)
        return false;
    auto it = std::lower_bound(m_vKeyIndex.begin(), m_vKeyIndex.end(), iKey,
                               [](const KeyEntry& entry, int iKey) { return entry.iKey < iKey; });
    // A key already taken keeps naming its first module.
    if (it == m_vKeyIndex.end() || it->iKey != iKey)
        it = m_vKeyIndex.insert(it, {iKey, iIndex});
    else
        m_bSharedKeys = true;
    m_vModules.push_back({pModule, iKey, it->iIndex});
    pModule->SetChainIndex(iIndex);
    const uint64_t uBit = uint64_t{1} << (iIndex & 63);
    if (pModule->IsMarked())
        m_rguMarked[iIndex >> 6] |= uBit;
    m_rguMarkPending[iIndex >> 6] |= uBit;
    FillKeyTable();
    m_prgiFirstSource[iIndex + 1] = m_prgiFirstSource[iIndex] + pModule->GetInputCount();
    m_vSources.resize(static_cast<size_t>(m_prgiFirstSource[iIndex + 1]));
    m_viReachSources.resize(m_vSources.size());
    m_vRunInputs.resize(m_vSources.size());
    const size_t cModules = m_vModules.size();
    m_vUpstream.resize(cModules * ((cModules + 63) / 64));
    RememberedSignatures& signatures = m_Signatures;
    signatures.uLayoutHash = Mix(signatures.uLayoutHash ^ (static_cast<uint64_t>(it->iIndex) << 32 |
                                               static_cast<uint32_t>(pModule->GetInputCount())));
    signatures.cModules = static_cast<int32_t>(cModules);
    signatures.uValid = 0;
    signatures.uLayoutTwins = 0;
    for (RememberedOrder& order : m_rgRemembered)
    {
        order.viSources.resize(m_vSources.size());
        order.viOrder.resize(cModules);
    }
    m_bSourcesListed = false;
    m_bRebuild = true;
    return true;
}

void CChain::FillKeyTable()
{
    m_viKeyTable.clear();
    const int64_t iSpan = static_cast<int64_t>(m_vKeyIndex.back().iKey) - m_vKeyIndex.front().iKey + 1;
    if (iSpan > kcMaxKeyTableSpan)
        return;
    m_iKeyTableBase = m_vKeyIndex.front().iKey;
    m_viKeyTable.assign(static_cast<size_t>(iSpan), -1);
    for (const KeyEntry& entry : m_vKeyIndex)
        m_viKeyTable[static_cast<size_t>(entry.iKey - m_iKeyTableBase)] = static_cast<int16_t>(entry.iIndex);
}

int CChain::FindIndex(int iKey) const
{
    // A chain's keys are mostly a close run of numbers: then the table holds
    // every one and a key outside it is none of the chain's, which spares the
    // search on every connection resolved and every event.
    if (!m_viKeyTable.empty())
    {
        const int64_t iOffset = static_cast<int64_t>(iKey) - m_iKeyTableBase;
        return iOffset >= 0 && iOffset < static_cast<int64_t>(m_viKeyTable.size())
                   ? m_viKeyTable[static_cast<size_t>(iOffset)]
                   : -1;
    }
    const auto it = std::lower_bound(m_vKeyIndex.begin(), m_vKeyIndex.end(), iKey,
                                     [](const KeyEntry& entry, int iKey) { return entry.iKey < iKey; });
    return it != m_vKeyIndex.end() && it->iKey == iKey ? it->iIndex : -1;
}

CModule* CChain::FindModule(int iKey) const
{
    const int iIndex = FindIndex(iKey);
    return iIndex >= 0 ? m_vModules[static_cast<size_t>(iIndex)].pModule : nullptr;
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
        pModule->ClearOutputs(m_pStream != nullptr ? m_pStream->GetLongestBlockLength()
                                                   : COutputManager::kcBufferSamples);
        return true;
    }
    return pModule->TakeEvent(event);
}

void CChain::Reach(int iIndex)
{
    if (!m_bSourcesListed)
        ListSources();
    m_rguReached[iIndex >> 6] |= uint64_t{1} << (iIndex & 63);
    const int32_t* piEnd = m_viReachSources.data() + m_prgiFirstSource[iIndex + 1];
    for (const int32_t* pi = m_viReachSources.data() + m_prgiFirstSource[iIndex]; pi != piEnd; ++pi)
    {
        if (*pi < 0)
            continue;
        const int iChain = *pi >> kcReachIndexBits;
        const int iSource = *pi & (kcMaxModules - 1);
        CChain* pChain = iChain == 0 ? this : m_pStream->GetChainHeld(iChain);
        if ((pChain->m_rguReached[iSource >> 6] >> (iSource & 63) & 1u) == 0)
            pChain->Reach(iSource);
    }
}

// The chain holds each module's mark as a bit, so the modules whose mark
// changes are found and marked here, without asking them back.
void CChain::MarkReached()
{
    const int cWords = (static_cast<int>(m_vModules.size()) + 63) / 64;
    for (int w = 0; w < cWords; ++w)
    {
        const uint64_t uReached = m_rguReached[w];
        const uint64_t uChanged = uReached ^ m_rguMarked[w];
        m_rguReached[w] = 0;
        if (uChanged != 0)
            m_bRebuild = true;
        for (uint64_t uVisit = uChanged | m_rguMarkPending[w]; uVisit != 0; uVisit &= uVisit - 1)
        {
            const int iBit = __builtin_ctzll(uVisit);
            m_vModules[static_cast<size_t>(w * 64 + iBit)].pModule->TakeMark((uReached >> iBit & 1u) != 0);
        }
        m_rguMarked[w] = uReached;
        m_rguMarkPending[w] = 0;
    }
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

void CChain::ListSources()
{
    const int cModules = static_cast<int>(m_vModules.size());
    for (int iIndex = 0; iIndex < cModules; ++iIndex)
    {
        const int cInputs = m_vModules[static_cast<size_t>(iIndex)].pModule->GetInputCount();
        for (int i = 0; i < cInputs; ++i)
            ListSource(iIndex, i);
    }
    m_uSourcesHash = 0;
    for (size_t iSlot = 0; iSlot < m_vSources.size(); ++iSlot)
        m_uSourcesHash ^= MixSource(iSlot, m_vSources[iSlot]);
    m_bSourcesListed = true;
    m_bUpstreamFound = false;
}

void CChain::ListSource(int iIndex, int iInput)
{
    const CModule* pModule = m_vModules[static_cast<size_t>(iIndex)].pModule;
    const InputPort& port = pModule->GetInputPort(iInput);
    CChain* pChain = port.iSourceChain != 0 ? pModule->FindSourceChain(port.iSourceChain) : nullptr;
    const int iSource = pChain != nullptr ? pChain->FindIndex(port.iSourceKey) : -1;
    const size_t iSlot = static_cast<size_t>(m_prgiFirstSource[iIndex] + iInput);
    const int32_t iInChain = pChain == this ? iSource : -1;
    if (m_vSources[iSlot] != iInChain)
    {
        m_uSourcesHash ^= MixSource(iSlot, m_vSources[iSlot]) ^ MixSource(iSlot, iInChain);
        m_bUpstreamFound = false;
    }
    m_vSources[iSlot] = iInChain;
    m_viReachSources[iSlot] = ReachSource(pChain, iSource);
}

int32_t CChain::ReachSource(const CChain* pChain, int iSource) const
{
    if (iSource < 0)
        return -1;
    return pChain == this ? iSource : pChain->m_iChain << kcReachIndexBits | iSource;
}

void CChain::SourceChanged(int iIndex, int iInput)
{
    if (m_bSourcesListed)
        ListSource(iIndex, iInput);
}

namespace
{
bool HasBit(const uint64_t* puSet, int iBit)
{
    return (puSet[iBit >> 6] >> (iBit & 63) & 1u) != 0;
}
}

// Fills the upstream sets of the modules that iRoot reaches through the
// sources (and of iRoot), by a depth-first search for the strongly connected
// components (Tarjan's): a component completes only after every component it
// is fed by, so CloseComponent finds their sets done. The search keeps its own
// path instead of recursing.
void CChain::CollectUpstream(int iRoot, int cWords)
{
    int cPath = 0;
    int iEnter = iRoot;
    for (;;)
    {
        if (iEnter >= 0)
        {
            m_prgiVisit[iEnter] = m_cVisits;
            m_prgiLowVisit[iEnter] = m_cVisits++;
            m_prgiNextSource[iEnter] = m_prgiFirstSource[iEnter];
            m_prgbOnStack[iEnter] = true;
            m_prgiComponentStack[m_cComponentStack++] = iEnter;
            m_prgiPath[cPath++] = iEnter;
            iEnter = -1;
        }
        const int iIndex = m_prgiPath[cPath - 1];
        if (m_prgiNextSource[iIndex] < m_prgiFirstSource[iIndex + 1])
        {
            const int iSource = m_vSources[static_cast<size_t>(m_prgiNextSource[iIndex]++)];
            if (iSource < 0)
                continue;
            if (m_prgiVisit[iSource] < 0)
                iEnter = iSource;
            else if (m_prgbOnStack[iSource])
                m_prgiLowVisit[iIndex] = std::min(m_prgiLowVisit[iIndex], m_prgiVisit[iSource]);
            continue;
        }
        // Every source followed: the module leaves the path, and closes its
        // component when nothing it reaches leads back above it.
        --cPath;
        if (m_prgiLowVisit[iIndex] == m_prgiVisit[iIndex])
            CloseComponent(iIndex, cWords);
        if (cPath == 0)
            return;
        const int iParent = m_prgiPath[cPath - 1];
        m_prgiLowVisit[iParent] = std::min(m_prgiLowVisit[iParent], m_prgiLowVisit[iIndex]);
    }
}

// The component of iRoot is iRoot and the modules above it on the component
// stack. Its upstream set is every source of its modules, with the set of each
// source outside it: a source inside it is a loop, and as every module of a
// component of two or more feeds another, the component's own modules then
// all count (a module alone counts when it feeds itself).
void CChain::CloseComponent(int iRoot, int cWords)
{
    uint64_t* puSet = Upstream(iRoot, cWords);
    std::fill(puSet, puSet + cWords, uint64_t{0});
    int iBottom = m_cComponentStack;
    int iMember = -1;
    while (iMember != iRoot)
    {
        iMember = m_prgiComponentStack[--iBottom];
        const int32_t* piEnd = m_vSources.data() + m_prgiFirstSource[iMember + 1];
        for (const int32_t* pi = m_vSources.data() + m_prgiFirstSource[iMember]; pi != piEnd; ++pi)
        {
            if (*pi < 0)
                continue;
            puSet[*pi >> 6] |= uint64_t{1} << (*pi & 63);
            // A source inside the component brings only itself: its set is
            // the one being made.
            if (m_prgbOnStack[*pi])
                continue;
            const uint64_t* puSource = Upstream(*pi, cWords);
            for (int w = 0; w < cWords; ++w)
                puSet[w] |= puSource[w];
        }
    }
    for (int k = iBottom; k < m_cComponentStack; ++k)
    {
        iMember = m_prgiComponentStack[k];
        m_prgbOnStack[iMember] = false;
        if (iMember != iRoot)
            std::copy(puSet, puSet + cWords, Upstream(iMember, cWords));
    }
    m_cComponentStack = iBottom;
}

// Orders the marked modules as the order rebuild's rule says, with their
// zmodes, from the upstream sets: those found before stand while no source
// in the chain changed.
void CChain::SearchOrder(RebuildScratch& scratch, int cWords)
{
    const int cModules = static_cast<int>(m_vModules.size());
    if (!m_bUpstreamFound)
    {
        std::fill(m_prgiVisit, m_prgiVisit + cModules, -1);
        m_cVisits = 0;
        m_bUpstreamFound = true;
    }
    m_cComponentStack = 0;
    // The positions (by the first module of their key) of the modules
    // ordered so far.
    uint64_t rguOrdered[kcMaxModules / 64] = {};
    // The marked modules in the order they were added, found from the marks
    // the chain holds without touching the others.
    for (int iWord = 0; iWord < cWords; ++iWord)
    {
        for (uint64_t uMarked = m_rguMarked[iWord]; uMarked != 0; uMarked &= uMarked - 1)
        {
            const int iIndex = iWord * 64 + __builtin_ctzll(uMarked);
            CModule* pModule = m_vModules[iIndex].pModule;
            // The key names its first module: its sources are the ones that
            // count. Upstream sets are found for the modules marked ones reach.
            const int iFirstOfKey = m_vModules[iIndex].iFirstOfKey;
            if (m_prgiVisit[iFirstOfKey] < 0)
                CollectUpstream(iFirstOfKey, cWords);
            const uint64_t* puUpstream = Upstream(iFirstOfKey, cWords);
            // On a loop when it feeds itself.
            SetZMode(scratch, iIndex, pModule, HasBit(puUpstream, iFirstOfKey));
            // Right after the last module already ordered that feeds this one; a
            // module fed by none of them goes to the front, found without a walk.
            bool bFed = false;
            for (int w = 0; w < cWords && !bFed; ++w)
                bFed = (puUpstream[w] & rguOrdered[w]) != 0;
            int iInsert = 0;
            for (int i = scratch.cOrder - 1; bFed && i >= 0; --i)
            {
                if (HasBit(puUpstream, m_vModules[scratch.rgiOrder[i]].iFirstOfKey))
                {
                    iInsert = i + 1;
                    break;
                }
            }
            std::copy_backward(scratch.rgiOrder + iInsert, scratch.rgiOrder + scratch.cOrder,
                               scratch.rgiOrder + scratch.cOrder + 1);
            scratch.rgiOrder[iInsert] = static_cast<uint8_t>(iIndex);
            ++scratch.cOrder;
            rguOrdered[iFirstOfKey >> 6] |= uint64_t{1} << (iFirstOfKey & 63);
        }
    }
}

uint64_t CChain::CurrentSignature() const
{
    uint64_t uSignature = m_uSourcesHash;
    const int cWords = (static_cast<int>(m_vModules.size()) + 63) / 64;
    for (int w = 0; w < cWords; ++w)
        uSignature = Mix(uSignature ^ m_rguMarked[w]);
    return uSignature;
}

const CChain::RememberedOrder* CChain::FindRememberedIn(const CChain& chain, uint64_t uSignature) const
{
    const int cWords = (static_cast<int>(m_vModules.size()) + 63) / 64;
    const RememberedSignatures& signatures = chain.m_Signatures;
    for (int i = 0; i < kcRememberedOrders; ++i)
    {
        if ((signatures.uValid >> i & 1u) == 0 || signatures.rguSignature[i] != uSignature)
            continue;
        const RememberedOrder& order = chain.m_rgRemembered[i];
        if (std::equal(m_rguMarked, m_rguMarked + cWords, order.rguMarked) &&
            std::equal(m_vSources.begin(), m_vSources.end(), order.viSources.begin()))
            return &order;
    }
    return nullptr;
}

bool CChain::HasLayoutOf(const CChain& chain) const
{
    if (chain.m_vModules.size() != m_vModules.size() ||
        chain.m_Signatures.uLayoutHash != m_Signatures.uLayoutHash)
        return false;
    for (size_t i = 0; i < m_vModules.size(); ++i)
        if (chain.m_vModules[i].iFirstOfKey != m_vModules[i].iFirstOfKey ||
            chain.m_prgiFirstSource[i + 1] != m_prgiFirstSource[i + 1])
            return false;
    return true;
}

bool CChain::IsLayoutTwin(const CChain& chain)
{
    const int k = chain.m_iChain - ct_dynamic;
    const uint64_t uBit = k >= 0 && k < 64 ? uint64_t{1} << k : 0;
    if ((m_Signatures.uLayoutTwins & uBit) != 0)
        return true;
    if (!HasLayoutOf(chain))
        return false;
    m_Signatures.uLayoutTwins |= uBit;
    return true;
}

const CChain::RememberedOrder* CChain::FindRemembered()
{
    const uint64_t uSignature = CurrentSignature();
    if (const RememberedOrder* pOrder = FindRememberedIn(*this, uSignature))
        return pOrder;
    if (m_pStream == nullptr || m_iChain < ct_dynamic)
        return nullptr;
    const int cChains = m_pStream->GetDynamicChainCount();
    for (int i = 0; i < cChains; ++i)
    {
        const CChain* pChain = m_pStream->GetChainHeld(ct_dynamic + i);
        if (pChain == nullptr || pChain == this ||
            pChain->m_Signatures.cModules != m_Signatures.cModules ||
            pChain->m_Signatures.uLayoutHash != m_Signatures.uLayoutHash)
            continue;
        const RememberedOrder* pOrder = FindRememberedIn(*pChain, uSignature);
        if (pOrder != nullptr && IsLayoutTwin(*pChain))
            return pOrder;
    }
    return nullptr;
}

void CChain::Remember()
{
    RememberedOrder& order = m_rgRemembered[m_iNextRemembered];
    m_Signatures.rguSignature[m_iNextRemembered] = CurrentSignature();
    m_Signatures.uValid |= 1u << m_iNextRemembered;
    m_iNextRemembered = (m_iNextRemembered + 1) % kcRememberedOrders;
    std::copy(m_rguMarked, m_rguMarked + kcMarkWords, order.rguMarked);
    std::fill(order.rguZMode, order.rguZMode + kcMarkWords, uint64_t{0});
    order.cOrder = m_cOrder;
    for (int i = 0; i < m_cOrder; ++i)
    {
        order.viOrder[static_cast<size_t>(i)] = static_cast<uint8_t>(m_prgOrder[i].iIndex);
        if (m_prgOrder[i].bZMode)
            order.rguZMode[i >> 6] |= uint64_t{1} << (i & 63);
    }
    std::transform(m_vSources.begin(), m_vSources.end(), order.viSources.begin(),
                   [](int32_t iSource) { return static_cast<int16_t>(iSource); });
}

void CChain::SetZMode(RebuildScratch& scratch, int iIndex, CModule* pModule, bool bZMode)
{
    if (bZMode != pModule->GetZMode())
        scratch.rguZModeChanged[iIndex >> 6] |= uint64_t{1} << (iIndex & 63);
    pModule->SetZMode(bZMode);
}

bool CChain::RebuildOrder()
{
    // A disabled chain keeps its stale order until it is enabled or a jump is
    // requested.
    if (!m_bRebuild || !(m_bEnabled || (m_pStream != nullptr && m_pStream->GetJump())))
        return false;
    if (!m_bSourcesListed)
        ListSources();
    const int cModules = static_cast<int>(m_vModules.size());
    const int cWords = (cModules + 63) / 64;
    RebuildScratch scratch;
    std::fill(scratch.rguZModeChanged, scratch.rguZModeChanged + kcMarkWords, uint64_t{0});
    scratch.cOrder = 0;
    std::fill(scratch.rgPlaces, scratch.rgPlaces + cModules, RebuildPlaces{-1, -1});
    // The places before the rebuild, from the order that the pass reads.
    for (int i = 0; i < m_cOrder; ++i)
        scratch.rgPlaces[m_prgOrder[i].iIndex].iOld = static_cast<int16_t>(i);
    const RememberedOrder* pRemembered = FindRemembered();
    if (pRemembered != nullptr)
    {
        for (int i = 0; i < pRemembered->cOrder; ++i)
        {
            const int iIndex = pRemembered->viOrder[static_cast<size_t>(i)];
            SetZMode(scratch, iIndex, m_vModules[static_cast<size_t>(iIndex)].pModule,
                     HasBit(pRemembered->rguZMode, i));
            scratch.rgiOrder[i] = static_cast<uint8_t>(iIndex);
        }
        scratch.cOrder = pRemembered->cOrder;
    }
    else
    {
        SearchOrder(scratch, cWords);
    }
    m_cOrder = scratch.cOrder;
    for (int i = 0; i < m_cOrder; ++i)
        scratch.rgPlaces[scratch.rgiOrder[i]].iNew = static_cast<int16_t>(i);
    m_bZMode = false;
    for (int i = 0; i < m_cOrder; ++i)
    {
        OrderEntry& entry = m_prgOrder[i];
        entry.iIndex = scratch.rgiOrder[i];
        entry.bActive = false;
        entry.pModule = m_vModules[entry.iIndex].pModule;
        entry.pModule->SetOrder(i);
        entry.bZMode = entry.pModule->GetZMode();
        InvalidateReordered(scratch, entry.iIndex);
        m_bZMode = m_bZMode || entry.bZMode;
    }
    m_bRebuild = false;
    m_bRunsPlanned = false;
    if (pRemembered == nullptr)
        Remember();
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
    CModule* pModule = m_vModules[static_cast<size_t>(iIndex)].pModule;
    const int iOld = scratch.rgPlaces[iIndex].iOld;
    const int iNew = scratch.rgPlaces[iIndex].iNew;
    bool bInvalid = iOld < 0 || HasBit(scratch.rguZModeChanged, iIndex);
    if (!bInvalid && pModule->GetZMode())
    {
        const int32_t* piEnd = m_vSources.data() + m_prgiFirstSource[iIndex + 1];
        for (const int32_t* pi = m_vSources.data() + m_prgiFirstSource[iIndex]; pi != piEnd && !bInvalid; ++pi)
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
        m_bRunsPlanned = false;
}

void CChain::PlanRuns()
{
    int cRunInputs = 0;
    for (int iPosition = 0; iPosition < m_cOrder; ++iPosition)
    {
        // Only modules on a loop run in feedback runs: the others' plan is
        // never read, and their modules are not touched.
        if (!m_prgOrder[iPosition].bZMode)
            continue;
        const CModule* pModule = m_prgOrder[iPosition].pModule;
        const int cInputs = pModule->GetInputCount();
        RunPlan& plan = m_prgRunPlans[iPosition];
        plan.bByBlock = pModule->TicksByBlock() && cInputs <= 32 && pModule->GetOutputCount() <= 32;
        plan.iFirstInput = static_cast<uint16_t>(cRunInputs);
        plan.cInputs = 0;
        // Only those that may compute in a row ask which of their inputs are
        // complete.
        if (!plan.bByBlock)
            continue;
        for (int i = 0; i < cInputs; ++i)
        {
            const InputPort& port = pModule->GetInputPort(i);
            const CModule* pSource = port.pSourceModule;
            if (port.brRule == br_unconnected || pSource == nullptr)
                continue;
            // A source in another chain has no place in this chain's order.
            const int iSource = pSource->GetOrder();
            if (iSource < 0 || iSource >= m_cOrder || m_prgOrder[iSource].pModule != pSource)
                continue;
            m_vRunInputs[static_cast<size_t>(cRunInputs++)] = {
                static_cast<uint8_t>(i), static_cast<uint8_t>(iSource),
                port.iSourceOutput < 32 ? static_cast<uint8_t>(port.iSourceOutput) : kcNoRunOutput};
            ++plan.cInputs;
        }
    }
    // What the runs' modules need of each other may have changed: every
    // schedule is searched again.
    m_cSchedules = 0;
    m_cStepsTaken = 0;
    m_bRunsPlanned = true;
}

void CChain::Run(int cCount)
{
    // Only feedback runs read the plan: a chain with no module on a loop needs
    // none.
    if (!m_bRunsPlanned && m_bZMode)
        PlanRuns();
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
                TickRest(a, b, cCount - 1);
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

// The cRest samples after the first of the feedback run iFirst .. iLast.
// Ticking, a module reads through an input from a module before it in the run
// the sample of the same step, and from one at or after it (feedback) the
// sample of the step before. Either way, once every source of the module in
// the run holds its samples for the rest of the sub-block, the module may
// compute them in a row. Some outputs can be written before their module's
// inputs are all there (a delay that reads its sub-block ahead once its time
// is known, a compensation that follows a ratio alone); each such output lets
// more modules go. So modules compute in a row, or write ahead, in whatever
// order their sources allow; those that the sources still hold back (a loop
// that nothing breaks) then tick sample by sample, in the run's order, reading
// the others' finished samples. A run with a module that cannot tick in a row
// ticks whole, as its ticks may touch more than their own ports.
void CChain::TickRest(int iFirst, int iLast, int cRest)
{
    bool bByBlock = true;
    for (int i = iFirst; i <= iLast; ++i)
    {
        bByBlock = bByBlock && m_prgRunPlans[i].bByBlock;
        m_prgbComputed[i] = false;
        m_prguAhead[i] = 0;
        // No offer yet: an input set that is never offered, as all inputs
        // complete make the module compute instead.
        m_prguOffered[i] = ~0u;
    }
    if (bByBlock)
    {
        RunSchedule* pSchedule = FindSchedule(iFirst, iLast);
        if (pSchedule != nullptr && pSchedule->cSteps >= 0)
        {
            ReplayRun(*pSchedule, cRest);
        }
        else
        {
            if (pSchedule == nullptr)
                pSchedule = &AddSchedule(iFirst, iLast);
            pSchedule->cSteps = static_cast<int16_t>(SearchRun(*pSchedule, cRest, iFirst, false, 0));
        }
    }
    int cTicked = 0;
    for (int i = iFirst; i <= iLast; ++i)
        if (!m_prgbComputed[i])
            m_prgiTicked[cTicked++] = i;
    for (int n = 0; n < cRest && cTicked > 0; ++n)
        for (int k = 0; k < cTicked; ++k)
            m_prgOrder[m_prgiTicked[k]].pModule->Tick();
}

// Passes over the run until one lets no module go. In a pass, a module whose
// inputs are all complete computes its rest; one that has not been offered
// its complete inputs as they are now (offered once even with none complete:
// a delay may hold its sub-block from its first sample) writes ahead what
// they allow.
int CChain::SearchRun(const RunSchedule& schedule, int cRest, int iFrom, bool bProgress, int cSteps)
{
    const int iFirst = schedule.iFirst;
    const int iLast = schedule.iLast;
    RunStep* const prgSteps = m_prgSteps + schedule.iFirstStep;
    const int cRoom = (iLast - iFirst + 1) * kcStepsPerModule;
    for (;;)
    {
        for (int i = iFrom; i <= iLast; ++i)
        {
            if (m_prgbComputed[i])
                continue;
            CModule* pModule = m_prgOrder[i].pModule;
            const int cInputs = pModule->GetInputCount();
            const uint32_t uAll = cInputs == 32 ? ~0u : (1u << cInputs) - 1u;
            const uint32_t uComplete = CompleteInputs(i, iFirst, iLast, uAll);
            const bool bProgressBefore = bProgress;
            uint32_t uAhead = 0;
            if (uComplete == uAll)
            {
                pModule->TickBlock(cRest);
                m_prgbComputed[i] = true;
                bProgress = true;
            }
            else
            {
                if (uComplete == m_prguOffered[i])
                    continue;
                uAhead = pModule->WriteRunOutputsAhead(cRest, uComplete);
                if ((uAhead & ~m_prguAhead[i]) != 0)
                    bProgress = true;
                m_prguAhead[i] |= uAhead;
                m_prguOffered[i] = uComplete;
            }
            if (cSteps >= 0 && cSteps < cRoom)
                prgSteps[cSteps++] = {i, uComplete == uAll, bProgressBefore, uComplete, uAhead};
            else
                cSteps = -1;
        }
        if (!bProgress)
            return cSteps;
        bProgress = false;
        iFrom = iFirst;
    }
}

// The search's steps follow from what the modules write ahead alone: while
// each writes what it wrote when the steps were found, the search would take
// the same steps again.
void CChain::ReplayRun(RunSchedule& schedule, int cRest)
{
    RunStep* const prgSteps = m_prgSteps + schedule.iFirstStep;
    const int cSteps = schedule.cSteps;
    for (int k = 0; k < cSteps; ++k)
    {
        RunStep& step = prgSteps[k];
        const int i = step.iPosition;
        CModule* pModule = m_prgOrder[i].pModule;
        if (step.bTickBlock)
        {
            pModule->TickBlock(cRest);
            m_prgbComputed[i] = true;
            continue;
        }
        const uint32_t uAhead = pModule->WriteRunOutputsAhead(cRest, step.uComplete);
        const bool bProgress = step.bProgressBefore || (uAhead & ~m_prguAhead[i]) != 0;
        m_prguAhead[i] |= uAhead;
        m_prguOffered[i] = step.uComplete;
        if (uAhead != step.uAhead)
        {
            step.uAhead = uAhead;
            schedule.cSteps = static_cast<int16_t>(SearchRun(schedule, cRest, i + 1, bProgress, k + 1));
            return;
        }
    }
}

CChain::RunSchedule* CChain::FindSchedule(int iFirst, int iLast)
{
    for (int i = 0; i < m_cSchedules; ++i)
        if (m_rgSchedules[i].iFirst == iFirst && m_rgSchedules[i].iLast == iLast)
            return &m_rgSchedules[i];
    return nullptr;
}

CChain::RunSchedule& CChain::AddSchedule(int iFirst, int iLast)
{
    const int cRoom = (iLast - iFirst + 1) * kcStepsPerModule;
    if (m_cSchedules == kcSchedules || m_cStepsTaken + cRoom > kcMaxModules * kcStepsPerModule)
    {
        m_cSchedules = 0;
        m_cStepsTaken = 0;
    }
    RunSchedule& schedule = m_rgSchedules[m_cSchedules++];
    schedule = {static_cast<int16_t>(iFirst), static_cast<int16_t>(iLast), static_cast<int16_t>(m_cStepsTaken), -1};
    m_cStepsTaken += cRoom;
    return schedule;
}

// The inputs (bit i for input i, of those in uAll) of the module at the
// position in the run iFirst .. iLast whose samples for the rest of the run
// are all there: sources outside the run are not written while it runs, and a
// source in it counts once it has computed its rest or written that output
// ahead.
uint32_t CChain::CompleteInputs(int iPosition, int iFirst, int iLast, uint32_t uAll) const
{
    uint32_t uIncomplete = 0;
    const RunPlan& plan = m_prgRunPlans[iPosition];
    const RunInput* pEnd = m_vRunInputs.data() + plan.iFirstInput + plan.cInputs;
    for (const RunInput* p = m_vRunInputs.data() + plan.iFirstInput; p != pEnd; ++p)
        if (p->iSource >= iFirst && p->iSource <= iLast && !m_prgbComputed[p->iSource] &&
            (p->iOutput == kcNoRunOutput || (m_prguAhead[p->iSource] >> p->iOutput & 1u) == 0))
            uIncomplete |= 1u << p->iInput;
    return uAll & ~uIncomplete;
}

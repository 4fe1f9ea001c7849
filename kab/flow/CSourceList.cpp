/*
 * Lists each module input's source into flat slot arrays by reading ports through the chain,
 * keeping an XOR hash of slot and source mixes in step. AddModule appends slots and clears the
 * listed flag, ListAll lists every slot and rebuilds the hash, and List updates one slot and the
 * hash incrementally.
 */
#include "kab/flow/CSourceList.h"

#include "kab/flow/CChain.h"
#include "kab/module/CModule.h"

namespace
{
uint64_t MixSource(size_t iSlot, int32_t iSource)
{
    return CSourceList::Mix(static_cast<uint64_t>(iSlot) << 32 | static_cast<uint32_t>(iSource));
}
}

CSourceList::CSourceList() : m_prgiFirstSlot()
{
}

void CSourceList::AddModule(int cInputs)
{
    // Slot starts are running sums: modules with 2 and 3 inputs take slots 0 to 1 and 2 to 4, so
    // entry 2 becomes 5.
    m_prgiFirstSlot[m_cModules + 1] = m_prgiFirstSlot[m_cModules] + cInputs;
    ++m_cModules;
    m_viInChain.resize(static_cast<size_t>(m_prgiFirstSlot[m_cModules]));
    m_viReach.resize(m_viInChain.size());
    m_bListed = false;
}

void CSourceList::ListAll(const CChain& chain)
{
    for (int iIndex = 0; iIndex < m_cModules; ++iIndex)
    {
        const int cInputs = m_prgiFirstSlot[iIndex + 1] - m_prgiFirstSlot[iIndex];
        for (int i = 0; i < cInputs; ++i)
            List(chain, iIndex, i);
    }
    m_uHash = 0;
    for (size_t iSlot = 0; iSlot < m_viInChain.size(); ++iSlot)
        m_uHash ^= MixSource(iSlot, m_viInChain[iSlot]);
    m_bListed = true;
}

bool CSourceList::List(const CChain& chain, int iIndex, int iInput)
{
    const CModule* pModule = chain.GetModule(iIndex);
    const InputPort& port = pModule->GetInputPort(iInput);
    const CChain* pSourceChain = port.iSourceChain != 0 ? pModule->FindSourceChain(port.iSourceChain) : nullptr;
    const int iSource = pSourceChain != nullptr ? pSourceChain->FindIndex(port.iSourceKey) : -1;
    const size_t iSlot = static_cast<size_t>(m_prgiFirstSlot[iIndex] + iInput);
    const int32_t iInChain = pSourceChain == &chain ? iSource : -1;
    const bool bChanged = m_viInChain[iSlot] != iInChain;
    if (bChanged)
        m_uHash ^= MixSource(iSlot, m_viInChain[iSlot]) ^ MixSource(iSlot, iInChain);
    m_viInChain[iSlot] = iInChain;
    m_viReach[iSlot] = iSource < 0 ? -1
                       : pSourceChain == &chain ? iSource
                                                : pSourceChain->GetId() << kcReachIndexBits | iSource;
    return bChanged;
}

/*
 * Keeps up to four orders per chain in a ring, each tagged with a signature hashed from the
 * sources' hash and the marks. Find checks the compact signature block first and compares marks
 * and sources in full only on a match, Remember overwrites the oldest entry, and AddModule extends
 * the layout hash and drops every order.
 */
#include "kab/flow/CRememberedOrders.h"

#include <algorithm>

#include "kab/flow/CSourceList.h"

void CRememberedOrders::AddModule(int iFirstOfKey, int cInputs, int cSlots)
{
    // The first-of-key position goes in the high 32 bits and the input count in the low, chained
    // through Mix, so the hash depends on the order modules were added.
    m_Signatures.uLayoutHash = CSourceList::Mix(m_Signatures.uLayoutHash ^
                                                (static_cast<uint64_t>(iFirstOfKey) << 32 | static_cast<uint32_t>(cInputs)));
    m_viFirstOfKey.push_back(iFirstOfKey);
    m_viEndSlot.push_back(cSlots);
    const size_t cModules = m_viFirstOfKey.size();
    m_Signatures.cModules = static_cast<int32_t>(cModules);
    // Clearing the valid bits forgets every order, and clearing the twin bits makes layouts be
    // compared again.
    m_Signatures.uValid = 0;
    m_Signatures.uLayoutTwins = 0;
    for (Order& order : m_rgOrders)
    {
        // Each order holds one source per slot and one position per module, the lengths Find and
        // Remember rely on.
        order.viSources.resize(static_cast<size_t>(cSlots));
        order.viOrder.resize(cModules);
    }
}

uint64_t CRememberedOrders::Signature(uint64_t uSourcesHash, const uint64_t* puMarked, int cWords)
{
    uint64_t uSignature = uSourcesHash;
    for (int w = 0; w < cWords; ++w)
        uSignature = CSourceList::Mix(uSignature ^ puMarked[w]);
    return uSignature;
}

const CRememberedOrders::Order* CRememberedOrders::Find(uint64_t uSignature, const uint64_t* puMarked,
                                                        const std::vector<int32_t>& viSources) const
{
    const int cWords = (m_Signatures.cModules + 63) / 64;
    for (int i = 0; i < kcOrders; ++i)
    {
        // A signature match alone may be a collision, so marks and sources are then compared in
        // full.
        if ((m_Signatures.uValid >> i & 1u) == 0 || m_Signatures.rguSignature[i] != uSignature)
            continue;
        const Order& order = m_rgOrders[i];
        if (std::equal(puMarked, puMarked + cWords, order.rguMarked) &&
            std::equal(viSources.begin(), viSources.end(), order.viSources.begin()))
            return &order;
    }
    return nullptr;
}

bool CRememberedOrders::HasLayoutOf(const CRememberedOrders& other) const
{
    return MayShareWith(other) && other.m_viFirstOfKey == m_viFirstOfKey && other.m_viEndSlot == m_viEndSlot;
}

bool CRememberedOrders::IsLayoutTwin(const CRememberedOrders& other, int iVoice)
{
    // A voice outside 0 to 63 gets no bit, so its layout is compared on every call and never
    // cached.
    const uint64_t uBit = iVoice >= 0 && iVoice < 64 ? uint64_t{1} << iVoice : 0;
    if ((m_Signatures.uLayoutTwins & uBit) != 0)
        return true;
    if (!HasLayoutOf(other))
        return false;
    m_Signatures.uLayoutTwins |= uBit;
    return true;
}

void CRememberedOrders::Remember(uint64_t uSignature, const uint64_t* puMarked, const std::vector<int32_t>& viSources,
                                 const OrderEntry* prgOrder, int cOrder)
{
    Order& order = m_rgOrders[m_iNext];
    m_Signatures.rguSignature[m_iNext] = uSignature;
    m_Signatures.uValid |= 1u << m_iNext;
    m_iNext = (m_iNext + 1) % kcOrders;
    std::copy(puMarked, puMarked + kcChainWords, order.rguMarked);
    std::fill(order.rguZMode, order.rguZMode + kcChainWords, uint64_t{0});
    order.cOrder = cOrder;
    for (int i = 0; i < cOrder; ++i)
    {
        order.viOrder[static_cast<size_t>(i)] = static_cast<uint8_t>(prgOrder[i].iIndex);
        if (prgOrder[i].bZMode)
            SetBit(order.rguZMode, i);
    }
    std::transform(viSources.begin(), viSources.end(), order.viSources.begin(),
                   [](int32_t iSource) { return static_cast<int16_t>(iSource); });
}

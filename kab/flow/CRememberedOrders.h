#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kab/flow/ChainOrder.h"

// The last orders a chain searched for, each with the sources and marks it
// was made for. An order follows from the layout (each module's first module
// of its key and input count), the sources in the chain and the marks alone:
// a rebuild whose sources and marks one was made for takes it, from this
// chain or from a voice chain of the same layout (voice chains are built
// alike, and a program change often wires one as another was, or as it was
// itself before).
class CRememberedOrders
{
public:
    // An order as the chain's rebuild made it: the marks and sources it was
    // made for, the ordered positions, and a bit for each ordered position
    // that runs in zmode.
    struct Order
    {
        uint64_t rguMarked[kcChainWords] = {};
        uint64_t rguZMode[kcChainWords] = {};
        int32_t cOrder = 0;
        std::vector<int16_t> viSources;
        std::vector<uint8_t> viOrder;
    };

    // A module added to the chain at the end of its layout, with the position
    // of its key's first module and its input count: cSlots inputs in all
    // now. Every order remembered so far is forgotten.
    void AddModule(int iFirstOfKey, int cInputs, int cSlots);
    // The signature of sources and marks: of the chain's sources' hash
    // (CSourceList::GetHash) and marks, cWords of them.
    static uint64_t Signature(uint64_t uSourcesHash, const uint64_t* puMarked, int cWords);
    // The remembered order made for the signature's marks and sources, or
    // null.
    const Order* Find(uint64_t uSignature, const uint64_t* puMarked, const std::vector<int32_t>& viSources) const;
    // Whether the other chain's orders may be this chain's: the same number
    // of modules, and the same layout hash.
    bool MayShareWith(const CRememberedOrders& other) const
    {
        return other.m_Signatures.cModules == m_Signatures.cModules &&
               other.m_Signatures.uLayoutHash == m_Signatures.uLayoutHash;
    }
    // Whether the other chain, voice chain iVoice (its id less ct_dynamic),
    // has this chain's layout, found once since this chain last added a
    // module for the first 64 voices.
    bool IsLayoutTwin(const CRememberedOrders& other, int iVoice);
    // Keeps the order just made for the signature's marks and sources, in
    // place of the oldest one.
    void Remember(uint64_t uSignature, const uint64_t* puMarked, const std::vector<int32_t>& viSources,
                  const OrderEntry* prgOrder, int cOrder);

private:
    static constexpr int kcOrders = 4;

    bool HasLayoutOf(const CRememberedOrders& other) const;

    // What a search for a remembered order reads before it compares one in
    // full: the layout's hash and size, and the signature of each remembered
    // order (valid by its bit). And the voice chains (bit k for voice k, the
    // first 64) whose layout was found to be this one's since this chain last
    // added a module: a chain whose size is still this one's has added none
    // since either.
    struct alignas(64) Signatures
    {
        uint64_t uLayoutHash = 0;
        int32_t cModules = 0;
        uint32_t uValid = 0;
        uint64_t rguSignature[kcOrders] = {};
        uint64_t uLayoutTwins = 0;
    };
    static_assert(sizeof(Signatures) == 64, "a search reads the signatures of a chain in one line");
    Signatures m_Signatures;
    Order m_rgOrders[kcOrders];
    int32_t m_iNext = 0;
    // By module position: the position of its key's first module, and the end
    // of its inputs' slots.
    std::vector<int32_t> m_viFirstOfKey;
    std::vector<int32_t> m_viEndSlot;
};

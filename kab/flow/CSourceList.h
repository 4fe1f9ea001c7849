#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kab/flow/ChainOrder.h"

class CChain;

// The sources of a chain's module inputs, read from the input ports and held
// by position, so that marking and ordering walk arrays instead of the
// modules: a slot for each input, modules' slots in the order they were
// added. Each slot holds the source twice: for ordering, the position of the
// first module of the key the input reads in this chain (-1 for an input
// that reads no module of the chain); for marking (a reach source), the
// position of the module the input reads, above which, for a module of
// another chain, lies that chain's id (-1 for none; chains' ids are never 0,
// so a reach source without one is in this chain).
class CSourceList
{
public:
    static constexpr int kcReachIndexBits = 8;
    static_assert(kcMaxChainModules == 1 << kcReachIndexBits, "a position fills the bits below a chain's id");

    CSourceList();

    // Slots for the inputs of a module added to the chain; they are listed
    // with all others next time.
    void AddModule(int cInputs);
    // Whether the slots follow the ports. All are listed again only after the
    // chain's modules may have moved (Forget), an input's alone when it is
    // connected anew (List).
    bool IsListed() const { return m_bListed; }
    void Forget() { m_bListed = false; }
    // Lists every slot of the chain's modules.
    void ListAll(const CChain& chain);
    // Lists the slot of input iInput of the module at iIndex; whether its
    // source in the chain changed.
    bool List(const CChain& chain, int iIndex, int iInput);

    int GetFirstSlot(int iIndex) const { return m_prgiFirstSlot[iIndex]; }
    int GetEndSlot(int iIndex) const { return m_prgiFirstSlot[iIndex + 1]; }
    const std::vector<int32_t>& GetInChain() const { return m_viInChain; }
    const int32_t* InChainOf(int iIndex) const { return m_viInChain.data() + m_prgiFirstSlot[iIndex]; }
    const int32_t* InChainEnd(int iIndex) const { return m_viInChain.data() + m_prgiFirstSlot[iIndex + 1]; }
    const int32_t* ReachOf(int iIndex) const { return m_viReach.data() + m_prgiFirstSlot[iIndex]; }
    const int32_t* ReachEnd(int iIndex) const { return m_viReach.data() + m_prgiFirstSlot[iIndex + 1]; }
    // A hash of the sources in the chain: XOR over the slots of a mix of slot
    // and source, kept as slots are listed.
    uint64_t GetHash() const { return m_uHash; }

    // The 64-bit mix that hashes sources and the signatures of orders
    // (splitmix64's finaliser): every input bit moves about half of the
    // output bits.
    static uint64_t Mix(uint64_t u)
    {
        u = (u ^ (u >> 30)) * 0xbf58476d1ce4e5b9ull;
        u = (u ^ (u >> 27)) * 0x94d049bb133111ebull;
        return u ^ (u >> 31);
    }

private:
    std::vector<int32_t> m_viReach;
    bool m_bListed = false;
    std::vector<int32_t> m_viInChain;
    uint64_t m_uHash = 0;
    int32_t m_cModules = 0;
    // Module i's slots run from m_prgiFirstSlot[i] to m_prgiFirstSlot[i + 1].
    int32_t m_prgiFirstSlot[kcMaxChainModules + 1];
};

#pragma once

#include <cstdint>

class CModule;

// The most modules a chain holds, which its mechanisms' arrays are laid out
// for, and the 64-bit words of a set with a bit for each.
constexpr int kcMaxChainModules = 256;
constexpr int kcChainWords = kcMaxChainModules / 64;

// Bit iBit of such a set (or of any set of 64-bit words).
inline bool HasBit(const uint64_t* puSet, int iBit)
{
    return (puSet[iBit >> 6] >> (iBit & 63) & 1u) != 0;
}
inline void SetBit(uint64_t* puSet, int iBit)
{
    puSet[iBit >> 6] |= uint64_t{1} << (iBit & 63);
}

// A place in a chain's order: the module's position in the chain, whether it
// is active for the sub-block (CChain::PrepareAll), its zmode as the order
// rebuild set it, and the module.
struct OrderEntry
{
    int32_t iIndex;
    bool bActive;
    bool bZMode;
    CModule* pModule;
};

#pragma once

#include <cstdint>

#include "kab/flow/ChainOrder.h"

// The marks of a chain's modules, a bit each by position: reached by the
// marking under way, marked (the module's IsMarked), and to be told of its
// mark by the next MarkReached whatever the marking reached (a module just
// added). The marking under way writes the first line, MarkReached reads both.
class CMarkBits
{
public:
    CMarkBits() : m_rguReached(), m_rguMarked(), m_rguPending() {}

    bool IsReached(int iIndex) const { return HasBit(m_rguReached, iIndex); }
    void SetReached(int iIndex) { SetBit(m_rguReached, iIndex); }
    bool IsMarked(int iIndex) const { return HasBit(m_rguMarked, iIndex); }
    const uint64_t* GetMarked() const { return m_rguMarked; }
    // A module added with its mark, to be told of it.
    void Add(int iIndex, bool bMarked)
    {
        if (bMarked)
            SetBit(m_rguMarked, iIndex);
        SetBit(m_rguPending, iIndex);
    }
    // Marks each of the first cWords * 64 modules by whether it was reached,
    // and clears the reached bits: calls fnTell(iIndex, bMarked) for each
    // module whose mark changed or that waits to be told. Whether any mark
    // changed.
    template <typename FnTell>
    bool MarkReached(int cWords, FnTell fnTell)
    {
        bool bChanged = false;
        for (int w = 0; w < cWords; ++w)
        {
            const uint64_t uReached = m_rguReached[w];
            const uint64_t uChanged = uReached ^ m_rguMarked[w];
            m_rguReached[w] = 0;
            bChanged = bChanged || uChanged != 0;
            for (uint64_t uVisit = uChanged | m_rguPending[w]; uVisit != 0; uVisit &= uVisit - 1)
            {
                const int iBit = __builtin_ctzll(uVisit);
                fnTell(w * 64 + iBit, (uReached >> iBit & 1u) != 0);
            }
            m_rguMarked[w] = uReached;
            m_rguPending[w] = 0;
        }
        return bChanged;
    }

private:
    alignas(64) uint64_t m_rguReached[kcChainWords];
    alignas(64) uint64_t m_rguMarked[kcChainWords];
    uint64_t m_rguPending[kcChainWords];
};

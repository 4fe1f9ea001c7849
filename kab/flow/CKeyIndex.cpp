/*
 * Keeps each key once, sorted, with the position of its first module. Every Add rebuilds the
 * lookup table that Find reads while the keys span at most kcMaxTableSpan numbers; otherwise the
 * table stays empty and Find falls back to the binary search.
 */
#include "kab/flow/CKeyIndex.h"

#include <algorithm>
#include <cstddef>

#include "kab/flow/ChainOrder.h"

CKeyIndex::CKeyIndex()
{
    static_assert(kcMaxChainModules <= INT16_MAX, "the table holds a position in 16 bits");
    static_assert(offsetof(CKeyIndex, m_iTableBase) + sizeof(m_iTableBase) <= 32 && alignof(CKeyIndex) >= 32,
                  "the table and its base share a line");
    m_vEntries.reserve(kcMaxChainModules);
}

int CKeyIndex::Add(int iKey, int iIndex)
{
    auto it = std::lower_bound(m_vEntries.begin(), m_vEntries.end(), iKey,
                               [](const KeyEntry& entry, int iKey) { return entry.iKey < iKey; });
    // A duplicate key is not inserted, so the earlier module keeps naming it and its position is
    // returned.
    if (it == m_vEntries.end() || it->iKey != iKey)
        it = m_vEntries.insert(it, {iKey, iIndex});
    const int iFirstOfKey = it->iIndex;
    FillTable();
    return iFirstOfKey;
}

int CKeyIndex::Search(int iKey) const
{
    const auto it = std::lower_bound(m_vEntries.begin(), m_vEntries.end(), iKey,
                                     [](const KeyEntry& entry, int iKey) { return entry.iKey < iKey; });
    return it != m_vEntries.end() && it->iKey == iKey ? it->iIndex : -1;
}

void CKeyIndex::FillTable()
{
    m_viTable.clear();
    // The span is computed in 64 bits, since keys near both ends of the int range would overflow.
    // For example, keys 10 and 20 give a span of 11, and key 20 goes to slot 10.
    const int64_t iSpan = static_cast<int64_t>(m_vEntries.back().iKey) - m_vEntries.front().iKey + 1;
    if (iSpan > kcMaxTableSpan)
        return;
    m_iTableBase = m_vEntries.front().iKey;
    m_viTable.assign(static_cast<size_t>(iSpan), -1);
    for (const KeyEntry& entry : m_vEntries)
        m_viTable[static_cast<size_t>(entry.iKey - m_iTableBase)] = static_cast<int16_t>(entry.iIndex);
}

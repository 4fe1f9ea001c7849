#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Finds a chain's module by its key: the position of the first module added
// under each key, searched in a sorted list, or read from a table while the
// keys span few numbers.
class CKeyIndex
{
public:
    CKeyIndex();

    // Enters the key of the module at iIndex, added after all others; returns
    // the position of the first module under the key, which a key already
    // taken keeps naming.
    int Add(int iKey, int iIndex);
    // The position of the first module under the key, or -1.
    int Find(int iKey) const
    {
        // A chain's keys are mostly a close run of numbers: then the table
        // holds every one and a key outside it is none of the chain's, which
        // spares the search on every connection resolved and every event.
        if (!m_viTable.empty())
        {
            const int64_t iOffset = static_cast<int64_t>(iKey) - m_iTableBase;
            return iOffset >= 0 && iOffset < static_cast<int64_t>(m_viTable.size())
                       ? m_viTable[static_cast<size_t>(iOffset)]
                       : -1;
        }
        return Search(iKey);
    }

private:
    struct KeyEntry
    {
        int32_t iKey;
        int32_t iIndex;
    };
    static constexpr int64_t kcMaxTableSpan = 4096;

    int Search(int iKey) const;
    void FillTable();

    // When the keys span at most kcMaxTableSpan numbers: the position of the
    // first module of key m_iTableBase + i at i, -1 for no module; empty
    // otherwise. Every event and connection reads it, after a program change
    // from cold lines: its entries are small, and the table and its base
    // share a line.
    alignas(32) std::vector<int16_t> m_viTable;
    int32_t m_iTableBase = 0;
    // Every key once, with the position of its first module, sorted by key.
    std::vector<KeyEntry> m_vEntries;
};

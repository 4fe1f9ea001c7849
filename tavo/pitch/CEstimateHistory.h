#pragma once

// The recent-estimate history of a tracker, between an estimate and its use.
//
// The count of held entries restarts at construction and at Reset and does not
// grow, so the history never shifts (the count never reaches a size of 1 or
// more) and no mean is ever formed over the held entries: each estimate is
// stored at entry 0 and is itself the value returned. The size is kept as set.
template <int Capacity>
class CEstimateHistory
{
public:
    explicit CEstimateHistory(int nSize) { Reset(nSize); }

    void Reset(int nSize)
    {
        for (int i = 0; i < Capacity; ++i)
            m_rgHistory[i] = 0.0f;
        m_cHistory = 0;
        m_nSize = nSize;
    }

    float Filter(float fValue)
    {
        m_rgHistory[m_cHistory] = fValue;
        return m_rgHistory[m_cHistory];
    }

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_cHistory; }
    float GetEntry(int i) const { return m_rgHistory[i]; }

private:
    float m_rgHistory[Capacity];
    int m_cHistory;
    int m_nSize;
};

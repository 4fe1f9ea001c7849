#pragma once

// A table of floats read at the entry nearest a position, wrapping around its
// length; it remembers the last position read.
class CCircularTable
{
public:
    // Throws std::bad_alloc when the values cannot be allocated and
    // std::invalid_argument for a count below 1.
    explicit CCircularTable(int nEntries);
    ~CCircularTable();
    CCircularTable(const CCircularTable&) = delete;
    CCircularTable& operator=(const CCircularTable&) = delete;

    // The entry at the position rounded half up, wrapped into 0 .. count - 1.
    // A position that is not a finite number reads as if truncated to 0 and
    // rounded up, so entry 1 (entry 0 in a table of one).
    float ReadNearest(float fPosition);

    // Entries outside the table are ignored.
    void Set(int i, float fValue);

    float LastPosition() const { return m_fLastPosition; }
    int GetCount() const { return m_nEntries; }

private:
    int m_nEntries;
    float* m_prgValues;
    float m_fLastPosition;
};

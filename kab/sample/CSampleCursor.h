#pragma once

#include <cstdint>

class CInterpolator;
class CSampleBlock;
class CSamplePool;

// Reads a pooled sample at a position in seconds through an interpolator,
// holding a reference to the block under the position and exchanging it when
// the position moves into another block. Positions outside the sample read
// silence.
class CSampleCursor
{
public:
    CSampleCursor();
    ~CSampleCursor();
    CSampleCursor(const CSampleCursor&) = delete;
    CSampleCursor& operator=(const CSampleCursor&) = delete;

    void Init(CSamplePool* pPool) { m_pPool = pPool; }
    // Takes the sample's length and rate from its descriptor; an id without a
    // record changes nothing.
    void SetSample(int iSample);
    float Read(float fSeconds);
    // Type 0 truncating, 1 linear, 2 cubic; a type without an interpolator
    // keeps the current one.
    void SetInterpolator(int iType);
    // Gives the held block back, touched with the pool clock.
    void Release();

    // The held block and the buffer index the last read was made at.
    const CSampleBlock* GetBlock() const { return m_pBlock; }
    float GetLastBufferIndex() const { return m_fLastBufferIndex; }

private:
    bool HoldBlockOf(float fPosition);
    void BindInterpolator();

    CSamplePool* m_pPool;
    CSampleBlock* m_pBlock;
    CInterpolator* m_pInterpolator;
    int32_t m_iSample;
    float m_fStart;
    float m_fEnd;
    float m_fOffset;
    int32_t m_cLength;
    float m_fScale;
    float m_fLastBufferIndex;
};

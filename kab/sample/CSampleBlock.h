#pragma once

#include <cstdint>

#include "kab/platform/CCriticalSection.h"

// One cached stretch of a pooled sample: 2^18 samples from block index × 2^18
// on, with 8 guard samples on each side that hold the neighbouring samples
// where the sample has them and silence elsewhere, so an interpolator can read
// across the block's edges. Sample s of the stream lies at buffer index
// 8 + s - index × 2^18. Cursors and prefetches hold references; the pool reuses
// or deletes only blocks that none holds.
class CSampleBlock
{
public:
    static constexpr int kiSizeShift = 18;
    static constexpr int kcSamples = 1 << kiSizeShift;
    static constexpr int kcGuard = 8;
    static constexpr int kcBuffer = kcSamples + 2 * kcGuard;

    CSampleBlock() = default;
    ~CSampleBlock();
    CSampleBlock(const CSampleBlock&) = delete;
    CSampleBlock& operator=(const CSampleBlock&) = delete;

    void Lock() { m_Lock.Enter(); }
    void Unlock() { m_Lock.Leave(); }

    // The buffer is allocated at the first load and kept; false when that
    // allocation fails.
    bool Allocate();
    // Re-labels the block for (sample, index) at the pool clock.
    bool Load(int iSample, int iIndex, int iClock);
    void Touch(int iClock);
    void SetRange(float fStart, float fEnd, float fOffset);
    void AddReference();
    void Release();

    int GetSample() const { return m_iSample; }
    int GetIndex() const { return m_iIndex; }
    int GetLoadStamp() const { return m_iLoadStamp; }
    int GetTouchStamp();
    int GetReferenceCount();
    float* GetBuffer() const { return m_pBuffer; }
    float GetStart() const { return m_fStart; }
    float GetEnd() const { return m_fEnd; }
    float GetOffset() const { return m_fOffset; }

private:
    CCriticalSection m_Lock;
    int32_t m_iSample = 0;
    int32_t m_iIndex = 0;
    int32_t m_iLoadStamp = 0;
    int32_t m_iTouchStamp = 0;
    int32_t m_cReferences = 0;
    float* m_pBuffer = nullptr;
    float m_fStart = 0.0f;
    float m_fEnd = 0.0f;
    float m_fOffset = 0.0f;
};

/*
 * Keeps a cached block's label, stamps, range and reference count behind the block's own lock. Its
 * buffer is allocated once and kept across reloads.
 */
#include "kab/sample/CSampleBlock.h"

#include "kab/platform/CScopedLock.h"
#include "kab/platform/TrackedMalloc.h"

CSampleBlock::~CSampleBlock()
{
    TrackedFree(m_pBuffer);
}

bool CSampleBlock::Allocate()
{
    CScopedLock lock(m_Lock);
    if (m_pBuffer == nullptr)
        m_pBuffer = static_cast<float*>(
            TrackedMalloc(kcBuffer * static_cast<int>(sizeof(float)), "kab_sampleblock", __LINE__));
    return m_pBuffer != nullptr;
}

bool CSampleBlock::Load(int iSample, int iIndex, int iClock)
{
    CScopedLock lock(m_Lock);
    m_iSample = iSample;
    m_iIndex = iIndex;
    m_iLoadStamp = iClock;
    // A touch stamp of 0 marks a block that was loaded but not yet touched; the pool's expiry then
    // judges it by its load stamp.
    m_iTouchStamp = 0;
    return Allocate();
}

void CSampleBlock::Touch(int iClock)
{
    CScopedLock lock(m_Lock);
    m_iTouchStamp = iClock;
}

void CSampleBlock::SetRange(float fStart, float fEnd, float fOffset)
{
    CScopedLock lock(m_Lock);
    m_fStart = fStart;
    m_fEnd = fEnd;
    m_fOffset = fOffset;
}

void CSampleBlock::AddReference()
{
    CScopedLock lock(m_Lock);
    ++m_cReferences;
}

void CSampleBlock::Release()
{
    CScopedLock lock(m_Lock);
    // Extra releases stop at 0 rather than go negative, so a count of 0 means that no holder is
    // left.
    if (m_cReferences > 0)
        --m_cReferences;
}

int CSampleBlock::GetTouchStamp()
{
    CScopedLock lock(m_Lock);
    return m_iTouchStamp;
}

int CSampleBlock::GetReferenceCount()
{
    CScopedLock lock(m_Lock);
    return m_cReferences;
}

/*
 * Double buffer of two halves of m_cValues floats in one allocation: Push writes without the lock,
 * and at each half's end HalfFilled takes the lock, marks that half as the readers' one, clears
 * the read mark and tells the listener. Read, Resize, Reserve and SetCallback run under the same
 * lock, so a reader copies the last complete half while the next one fills.
 */
#include "kab/module/CResults.h"

#include "kab/platform/CScopedLock.h"
#include "kab/platform/FastCopy.h"
#include "kab/platform/TrackedMalloc.h"
#include "kab/module/IResultsFinishedCallback.h"

CResults::CResults()
    : m_cValues(0), m_pValues(nullptr), m_cCapacity(0), m_iWritePosition(0), m_iFullHalf(0), m_bRead(false),
      m_pCallback(nullptr)
{
}

CResults::~CResults()
{
    TrackedFree(m_pValues);
}

bool CResults::SetCallback(IResultsFinishedCallback* pCallback)
{
    CScopedLock lock(m_Lock);
    m_pCallback = pCallback;
    return true;
}

bool CResults::Resize(int cValues)
{
    CScopedLock lock(m_Lock);
    // Zeroed first, so that when the allocation below fails the buffer is left with no storage and
    // every later push is dropped.
    m_cValues = 0;
    if (cValues > 0)
    {
        if (2 * cValues > m_cCapacity)
        {
            TrackedFree(m_pValues);
            m_cCapacity = 0;
            m_pValues = static_cast<float*>(
                TrackedMalloc(2 * cValues * static_cast<int>(sizeof(float)), "kab_results", __LINE__));
            if (m_pValues == nullptr)
                return false;
            m_cCapacity = 2 * cValues;
        }
        // Both halves are zeroed, so a Read before the first half completes copies silence from
        // the second half, which m_iFullHalf 0 selects.
        FastFill(m_pValues, 0.0f, 2 * cValues);
    }
    m_iWritePosition = 0;
    m_iFullHalf = 0;
    m_cValues = cValues > 0 ? cValues : 0;
    return true;
}

bool CResults::Reserve(int cValues)
{
    CScopedLock lock(m_Lock);
    if (2 * cValues <= m_cCapacity)
        return true;
    float* pValues = static_cast<float*>(
        TrackedMalloc(2 * cValues * static_cast<int>(sizeof(float)), "kab_results", __LINE__));
    if (pValues == nullptr)
        return false;
    if (m_cValues > 0)
        FastCopy(pValues, m_pValues, 2 * m_cValues * static_cast<int>(sizeof(float)));
    TrackedFree(m_pValues);
    m_pValues = pValues;
    m_cCapacity = 2 * cValues;
    return true;
}

void CResults::Push(float fValue)
{
    // Without storage the value has nowhere to go.
    if (m_cValues <= 0)
        return;
    m_pValues[m_iWritePosition++] = fValue;
    // With m_cValues 4, writes to 0..3 hand over the first half at position 4, and writes to 4..7
    // hand over the second at 8, after which HalfFilled restarts at 0.
    if (m_iWritePosition == m_cValues || m_iWritePosition == 2 * m_cValues)
        HalfFilled();
}

void CResults::Push(const float* pValues, int cCount)
{
    // The listener may resize the buffer, even to no storage.
    while (cCount > 0 && m_cValues > 0)
    {
        // With 4 values per half, position 2 and seven values: 2 are copied to end the first half,
        // 4 to end the second (position back to 0), and 1 into the first.
        const int iHalfEnd = m_iWritePosition < m_cValues ? m_cValues : 2 * m_cValues;
        const int cCopy = cCount < iHalfEnd - m_iWritePosition ? cCount : iHalfEnd - m_iWritePosition;
        FastCopy(m_pValues + m_iWritePosition, pValues, cCopy * static_cast<int>(sizeof(float)));
        m_iWritePosition += cCopy;
        pValues += cCopy;
        cCount -= cCopy;
        if (m_iWritePosition == iHalfEnd)
            HalfFilled();
    }
}

void CResults::HalfFilled()
{
    CScopedLock lock(m_Lock);
    m_bRead = false;
    // m_iFullHalf 1 marks the first half (indices 0 to m_cValues − 1) as complete and 0 marks the
    // second; Read picks its source by it.
    if (m_iWritePosition == m_cValues)
    {
        m_iFullHalf = 1;
        if (m_pCallback != nullptr)
            m_pCallback->ResultsFinished(m_cValues, m_pValues);
    }
    else
    {
        m_iFullHalf = 0;
        m_iWritePosition = 0;
        if (m_pCallback != nullptr)
            m_pCallback->ResultsFinished(m_cValues, m_pValues + m_cValues);
    }
}

bool CResults::Read(int cCount, float* pValues, bool bForce, bool* pbAlreadyRead)
{
    CScopedLock lock(m_Lock);
    if ((!m_bRead || bForce) && pValues != nullptr && cCount > 0)
    {
        const int cCopy = cCount < m_cValues ? cCount : m_cValues;
        if (cCopy > 0)
        {
            const float* pHalf = m_iFullHalf == 1 ? m_pValues : m_pValues + m_cValues;
            FastCopy(pValues, pHalf, cCopy * static_cast<int>(sizeof(float)));
        }
        // Entries past the half are zeroed, or all cCount of them when there is no storage.
        FastFill(pValues + cCopy, 0.0f, cCount - cCopy);
    }
    if (pbAlreadyRead != nullptr)
        *pbAlreadyRead = m_bRead;
    // Set even when nothing was copied, so an unforced Read copies nothing until a new half
    // completes.
    m_bRead = true;
    return true;
}

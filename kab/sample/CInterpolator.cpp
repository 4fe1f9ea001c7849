/*
 * Holds the buffer and the index helpers that the three interpolators share, and builds one of
 * them by type number. Split turns a position into an index and fraction, which SampleWrapped or
 * SampleZeroPadded then look up.
 */
#include "kab/sample/CInterpolator.h"

#include <new>

#include "kab/sample/CInterpolator_1SampleTruncate.h"
#include "kab/sample/CInterpolator_2SampleLinear.h"
#include "kab/sample/CInterpolator_4SampleCubic.h"

bool CInterpolator::SetBuffer(int cLength, float* pBuffer)
{
    m_cLength = cLength;
    m_pBuffer = pBuffer;
    return true;
}

void CInterpolator::Split(float fPosition, long long& i, float& t)
{
    // Out-of-contract positions (negative, not a number, or beyond the int
    // range) are clamped so the index arithmetic cannot overflow.
    if (!(fPosition >= 0.0f))
        fPosition = 0.0f;
    else if (fPosition > 2147483520.0f)
        fPosition = 2147483520.0f;
    i = static_cast<long long>(fPosition);
    t = fPosition - static_cast<float>(i);
}

float CInterpolator::SampleWrapped(long long k) const
{
    // % keeps the sign of k, so k = -1 with length 8 gives -1, which the next line turns into 7.
    long long j = k % m_cLength;
    if (j < 0)
        j += m_cLength;
    return m_pBuffer[j];
}

float CInterpolator::SampleZeroPadded(long long k) const
{
    if (k < 0 || k >= m_cLength)
        return 0.0f;
    return m_pBuffer[k];
}

CInterpolator* CreateInterpolator(int iType)
{
    switch (iType)
    {
    case 0:
        // A failed allocation returns null to the caller, as an unknown type does.
        return new (std::nothrow) CInterpolator_1SampleTruncate;
    case 1:
        return new (std::nothrow) CInterpolator_2SampleLinear;
    case 2:
        return new (std::nothrow) CInterpolator_4SampleCubic;
    default:
        return nullptr;
    }
}

/*
 * Holds the cubic reads that look up each sample through the index helpers: the wrapped read that
 * the inline ReadWrapped falls back to near the buffer's ends, and the zero-padded read.
 */
#include "kab/sample/CInterpolator_4SampleCubic.h"

float CInterpolator_4SampleCubic::ReadWrappedAcrossEnds(float fPosition) const
{
    if (m_cLength <= 0)
        return 0.0f;
    long long i;
    float t;
    Split(fPosition, i, t);
    return Cubic(SampleWrapped(i - 1), SampleWrapped(i), SampleWrapped(i + 1), SampleWrapped(i + 2), t);
}

float CInterpolator_4SampleCubic::ReadZeroPadded(float fPosition)
{
    if (m_cLength <= 0)
        return 0.0f;
    long long i;
    float t;
    Split(fPosition, i, t);
    return Cubic(SampleZeroPadded(i - 1), SampleZeroPadded(i), SampleZeroPadded(i + 1),
                 SampleZeroPadded(i + 2), t);
}

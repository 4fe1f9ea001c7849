/*
 * Blends the samples at i and i + 1 by the fraction.
 */
#include "kab/sample/CInterpolator_2SampleLinear.h"

float CInterpolator_2SampleLinear::ReadWrapped(float fPosition)
{
    if (m_cLength <= 0)
        return 0.0f;
    long long i;
    float t;
    Split(fPosition, i, t);
    // With samples 2 and 6 and t = 0.25, this gives 6 × 0.25 + 2 × 0.75 = 3.
    return SampleWrapped(i + 1) * t + SampleWrapped(i) * (1.0f - t);
}

float CInterpolator_2SampleLinear::ReadZeroPadded(float fPosition)
{
    if (m_cLength <= 0)
        return 0.0f;
    long long i;
    float t;
    Split(fPosition, i, t);
    return SampleZeroPadded(i + 1) * t + SampleZeroPadded(i) * (1.0f - t);
}

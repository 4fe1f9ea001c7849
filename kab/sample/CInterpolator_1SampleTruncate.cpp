/*
 * Reads the sample at the whole part of the position, wrapped or zero-padded; the fraction from
 * Split goes unused, and an empty buffer reads 0.
 */
#include "kab/sample/CInterpolator_1SampleTruncate.h"

float CInterpolator_1SampleTruncate::ReadWrapped(float fPosition)
{
    if (m_cLength <= 0)
        return 0.0f;
    long long i;
    float t;
    Split(fPosition, i, t);
    return SampleWrapped(i);
}

float CInterpolator_1SampleTruncate::ReadZeroPadded(float fPosition)
{
    if (m_cLength <= 0)
        return 0.0f;
    long long i;
    float t;
    Split(fPosition, i, t);
    return SampleZeroPadded(i);
}

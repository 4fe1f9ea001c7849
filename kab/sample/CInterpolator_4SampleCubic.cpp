#include "kab/sample/CInterpolator_4SampleCubic.h"

static float Cubic(float a, float b, float c, float d, float t)
{
    const float g = (c - a) * 0.5f;
    const float h = (b - c) * 1.5f + (d - a) * 0.5f;
    return b + t * (g + (a - b + g - h + h * t) * t);
}

float CInterpolator_4SampleCubic::ReadWrapped(float fPosition)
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

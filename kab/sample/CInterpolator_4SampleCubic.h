#pragma once

#include "kab/sample/CInterpolator.h"

// Reads through the four samples around the position on a Catmull-Rom
// (third-order Hermite) curve. The class is final and its wrapped read inline,
// so an owner that holds it by this type reads without a virtual call.
class CInterpolator_4SampleCubic final : public CInterpolator
{
public:
    float ReadWrapped(float fPosition) override;
    float ReadZeroPadded(float fPosition) override;

private:
    static float Cubic(float a, float b, float c, float d, float t)
    {
        const float g = (c - a) * 0.5f;
        const float h = (b - c) * 1.5f + (d - a) * 0.5f;
        return b + t * (g + (a - b + g - h + h * t) * t);
    }
    // The four samples wrap around either end of the buffer.
    float ReadWrappedAcrossEnds(float fPosition) const;
};

// Almost every read of a delay line has its four samples i - 1 .. i + 2
// inside the buffer and reads them directly; only the reads across either end,
// and positions out of contract, take the wrapping path.
inline float CInterpolator_4SampleCubic::ReadWrapped(float fPosition)
{
    if (fPosition >= 1.0f && fPosition < 1073741824.0f)
    {
        const int i = static_cast<int>(fPosition);
        if (i + 2 < m_cLength)
        {
            const float* p = m_pBuffer + i;
            return Cubic(p[-1], p[0], p[1], p[2], fPosition - static_cast<float>(i));
        }
    }
    return ReadWrappedAcrossEnds(fPosition);
}

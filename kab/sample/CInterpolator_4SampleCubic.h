#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "kab/sample/CInterpolator.h"

// Reads through the four samples around the position on a Catmull-Rom
// (third-order Hermite) curve. The class is final and its wrapped read inline,
// so an owner that holds it by this type reads without a virtual call.
class CInterpolator_4SampleCubic final : public CInterpolator
{
public:
    float ReadWrapped(float fPosition) override;
    float ReadZeroPadded(float fPosition) override;

    // Whether the four samples i - 1 .. i + 2 around the position lie inside
    // the buffer, where a wrapped read takes them directly.
    bool IsInside(float fPosition) const
    {
        return fPosition >= 1.0f && fPosition < kfIndexLimit && static_cast<int>(fPosition) + 2 < m_cLength;
    }
    // The same test on four lanes: all bits set in the lanes that are inside.
    __m128i IsInside(__m128 vPositions) const
    {
        const __m128 vInRange = _mm_and_ps(_mm_cmpge_ps(vPositions, _mm_set1_ps(1.0f)),
                                           _mm_cmplt_ps(vPositions, _mm_set1_ps(kfIndexLimit)));
        const __m128i viLast = _mm_add_epi32(_mm_cvttps_epi32(vPositions), _mm_set1_epi32(2));
        return _mm_and_si128(_mm_castps_si128(vInRange), _mm_cmplt_epi32(viLast, _mm_set1_epi32(m_cLength)));
    }
    // The wrapped read of a position that is inside.
    float ReadInside(float fPosition) const
    {
        const int i = static_cast<int>(fPosition);
        const float* p = m_pBuffer + i;
        return Cubic(p[-1], p[0], p[1], p[2], fPosition - static_cast<float>(i));
    }
    // Four reads at once, one per lane, each lane bit for bit the read of
    // ReadInside: the same operations in the same order on each lane. Every
    // position must be inside.
    __m128 ReadInside(__m128 vPositions) const
    {
        const __m128i i = _mm_cvttps_epi32(vPositions);
        const __m128 t = _mm_sub_ps(vPositions, _mm_cvtepi32_ps(i));
        alignas(16) int32_t prgi[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(prgi), i);
        // The four samples of each lane, turned into one vector per sample.
        __m128 a = _mm_loadu_ps(m_pBuffer + prgi[0] - 1);
        __m128 b = _mm_loadu_ps(m_pBuffer + prgi[1] - 1);
        __m128 c = _mm_loadu_ps(m_pBuffer + prgi[2] - 1);
        __m128 d = _mm_loadu_ps(m_pBuffer + prgi[3] - 1);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        const __m128 kHalf = _mm_set1_ps(0.5f);
        const __m128 g = _mm_mul_ps(_mm_sub_ps(c, a), kHalf);
        const __m128 h = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, c), _mm_set1_ps(1.5f)),
                                    _mm_mul_ps(_mm_sub_ps(d, a), kHalf));
        const __m128 x = _mm_add_ps(_mm_sub_ps(_mm_add_ps(_mm_sub_ps(a, b), g), h), _mm_mul_ps(h, t));
        return _mm_add_ps(b, _mm_mul_ps(t, _mm_add_ps(g, _mm_mul_ps(x, t))));
    }

private:
    // Positions from here on are never inside: their index would not fit.
    static constexpr float kfIndexLimit = 1073741824.0f;

    static float Cubic(float a, float b, float c, float d, float t)
    {
        const float g = (c - a) * 0.5f;
        const float h = (b - c) * 1.5f + (d - a) * 0.5f;
        return b + t * (g + (a - b + g - h + h * t) * t);
    }
    // The four samples wrap around either end of the buffer.
    float ReadWrappedAcrossEnds(float fPosition) const;
};

// Almost every read of a delay line is inside; only the reads across either
// end, and positions out of contract, take the wrapping path.
inline float CInterpolator_4SampleCubic::ReadWrapped(float fPosition)
{
    return IsInside(fPosition) ? ReadInside(fPosition) : ReadWrappedAcrossEnds(fPosition);
}

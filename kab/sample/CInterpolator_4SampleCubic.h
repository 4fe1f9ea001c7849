#pragma once

#include <cstdint>
#include <immintrin.h>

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
        return CubicFour(a, b, c, d, t);
    }
    // ReadInside on four lanes whose indices vi run on by one from lane to
    // lane (see the eight-lane form below).
    __m128 ReadInsideInRow(__m128 vPositions, __m128i vi) const
    {
        const __m128 t = _mm_sub_ps(vPositions, _mm_cvtepi32_ps(vi));
        const float* p = m_pBuffer + _mm_cvtsi128_si32(vi);
        return CubicFour(_mm_loadu_ps(p - 1), _mm_loadu_ps(p), _mm_loadu_ps(p + 1), _mm_loadu_ps(p + 2), t);
    }

    // IsInside and ReadInside on eight lanes, for processors with AVX2 (the
    // caller checks): each lane bit for bit the four-lane result.
    __attribute__((target("avx2"))) __m256i IsInside(__m256 vPositions) const
    {
        const __m256 vInRange = _mm256_and_ps(_mm256_cmp_ps(vPositions, _mm256_set1_ps(1.0f), _CMP_GE_OQ),
                                              _mm256_cmp_ps(vPositions, _mm256_set1_ps(kfIndexLimit), _CMP_LT_OQ));
        const __m256i viLast = _mm256_add_epi32(_mm256_cvttps_epi32(vPositions), _mm256_set1_epi32(2));
        return _mm256_and_si256(_mm256_castps_si256(vInRange), _mm256_cmpgt_epi32(_mm256_set1_epi32(m_cLength), viLast));
    }
    __attribute__((target("avx2"))) __m256 ReadInside(__m256 vPositions) const
    {
        const __m256i i = _mm256_cvttps_epi32(vPositions);
        const __m256 t = _mm256_sub_ps(vPositions, _mm256_cvtepi32_ps(i));
        alignas(32) int32_t prgi[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(prgi), i);
        // Lanes k and k + 4 share a register, one in each half, so the
        // four-lane transpose, which works within halves, serves all eight.
        __m256 a = _mm256_setr_m128(_mm_loadu_ps(m_pBuffer + prgi[0] - 1), _mm_loadu_ps(m_pBuffer + prgi[4] - 1));
        __m256 b = _mm256_setr_m128(_mm_loadu_ps(m_pBuffer + prgi[1] - 1), _mm_loadu_ps(m_pBuffer + prgi[5] - 1));
        __m256 c = _mm256_setr_m128(_mm_loadu_ps(m_pBuffer + prgi[2] - 1), _mm_loadu_ps(m_pBuffer + prgi[6] - 1));
        __m256 d = _mm256_setr_m128(_mm_loadu_ps(m_pBuffer + prgi[3] - 1), _mm_loadu_ps(m_pBuffer + prgi[7] - 1));
        const __m256 ab0 = _mm256_unpacklo_ps(a, b), cd0 = _mm256_unpacklo_ps(c, d);
        const __m256 ab1 = _mm256_unpackhi_ps(a, b), cd1 = _mm256_unpackhi_ps(c, d);
        a = _mm256_shuffle_ps(ab0, cd0, _MM_SHUFFLE(1, 0, 1, 0));
        b = _mm256_shuffle_ps(ab0, cd0, _MM_SHUFFLE(3, 2, 3, 2));
        c = _mm256_shuffle_ps(ab1, cd1, _MM_SHUFFLE(1, 0, 1, 0));
        d = _mm256_shuffle_ps(ab1, cd1, _MM_SHUFFLE(3, 2, 3, 2));
        return CubicEight(a, b, c, d, t);
    }
    // ReadInside on eight lanes whose indices run on by one from lane to lane,
    // as they do while a delay's time holds or moves slowly: lane k's index is
    // that of lane 0 plus k, so each of the four samples of all eight lanes is
    // one load from the buffer, with nothing to gather. The caller checks the
    // indices; each lane is bit for bit the read of ReadInside.
    __attribute__((target("avx2"))) __m256 ReadInsideInRow(__m256 vPositions, __m256i vi) const
    {
        const __m256 t = _mm256_sub_ps(vPositions, _mm256_cvtepi32_ps(vi));
        const float* p = m_pBuffer + _mm_cvtsi128_si32(_mm256_castsi256_si128(vi));
        return CubicEight(_mm256_loadu_ps(p - 1), _mm256_loadu_ps(p), _mm256_loadu_ps(p + 1), _mm256_loadu_ps(p + 2),
                          t);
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
    // Cubic on four lanes, each with Cubic's operations in Cubic's order.
    static __m128 CubicFour(__m128 a, __m128 b, __m128 c, __m128 d, __m128 t)
    {
        const __m128 kHalf = _mm_set1_ps(0.5f);
        const __m128 g = _mm_mul_ps(_mm_sub_ps(c, a), kHalf);
        const __m128 h = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, c), _mm_set1_ps(1.5f)),
                                    _mm_mul_ps(_mm_sub_ps(d, a), kHalf));
        const __m128 x = _mm_add_ps(_mm_sub_ps(_mm_add_ps(_mm_sub_ps(a, b), g), h), _mm_mul_ps(h, t));
        return _mm_add_ps(b, _mm_mul_ps(t, _mm_add_ps(g, _mm_mul_ps(x, t))));
    }
    // Cubic on eight lanes, each with Cubic's operations in Cubic's order.
    __attribute__((target("avx2"))) static __m256 CubicEight(__m256 a, __m256 b, __m256 c, __m256 d, __m256 t)
    {
        const __m256 kHalf = _mm256_set1_ps(0.5f);
        const __m256 g = _mm256_mul_ps(_mm256_sub_ps(c, a), kHalf);
        const __m256 h = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(b, c), _mm256_set1_ps(1.5f)),
                                       _mm256_mul_ps(_mm256_sub_ps(d, a), kHalf));
        const __m256 x =
            _mm256_add_ps(_mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(a, b), g), h), _mm256_mul_ps(h, t));
        return _mm256_add_ps(b, _mm256_mul_ps(t, _mm256_add_ps(g, _mm256_mul_ps(x, t))));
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

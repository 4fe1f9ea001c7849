#include "Velto/dsp/CRatioLog.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

#include "kab/platform/ProcessorFeatures.h"

namespace
{
// A table point is three doubles: the reciprocal, the high and the low part
// of its logarithm.
const unsigned kcPointDoubles = 3;

// Each lane's table point as Log finds it from the float's bits, in doubles
// from the table's start, for lanes holding ratios from 1 to 2.
inline __m128i PointOffsets(__m128 vRatio)
{
    const __m128i vBits = _mm_sub_epi32(_mm_castps_si128(vRatio), _mm_set1_epi32(0x3F800000));
    const __m128i vIndex = _mm_srli_epi32(_mm_add_epi32(vBits, _mm_set1_epi32(1 << 15)), 16);
    return _mm_add_epi32(_mm_slli_epi32(vIndex, 1), vIndex);
}

// fBase - fPerLog * ln r on two lanes, each doing Log's operations in Log's
// order: z, the paired series, then the table's parts.
inline __m128d TwoBaseLessLogs(const double* p0, const double* p1, __m128d r, __m128d vBase, __m128d vPerLog)
{
    const __m128d vFirst = _mm_loadu_pd(p0);
    const __m128d vSecond = _mm_loadu_pd(p1);
    const __m128d vReciprocal = _mm_unpacklo_pd(vFirst, vSecond);
    const __m128d vLogHigh = _mm_unpackhi_pd(vFirst, vSecond);
    const __m128d vLogLow = _mm_loadh_pd(_mm_load_sd(p0 + 2), p1 + 2);
    const __m128d z = _mm_sub_pd(_mm_mul_pd(r, vReciprocal), _mm_set1_pd(1.0));
    const __m128d z2 = _mm_mul_pd(z, z);
    const __m128d vPair1 = _mm_add_pd(_mm_set1_pd(-1.0 / 2), _mm_mul_pd(z, _mm_set1_pd(1.0 / 3)));
    const __m128d vPair2 = _mm_mul_pd(z2, _mm_add_pd(_mm_set1_pd(-1.0 / 4), _mm_mul_pd(z, _mm_set1_pd(1.0 / 5))));
    const __m128d vPair3 =
        _mm_mul_pd(_mm_mul_pd(z2, z2), _mm_add_pd(_mm_set1_pd(-1.0 / 6), _mm_mul_pd(z, _mm_set1_pd(1.0 / 7))));
    const __m128d vSeries = _mm_add_pd(_mm_add_pd(vPair1, vPair2), vPair3);
    const __m128d vLog = _mm_add_pd(_mm_add_pd(vLogHigh, z), _mm_add_pd(vLogLow, _mm_mul_pd(z2, vSeries)));
    return _mm_sub_pd(vBase, _mm_mul_pd(vPerLog, vLog));
}

// Four ratios on two pairs of lanes. A ratio at or below 1 is taken as 1:
// point 0 is c = 1 with a logarithm of zero, so z is 0 and the logarithm
// exactly +0, which leaves the base itself.
inline __m128 FourBaseLessLogsSse(const double* prgTable, __m128 vRatio, __m128d vBase, __m128d vPerLog)
{
    const __m128 vAbove = _mm_max_ps(vRatio, _mm_set1_ps(1.0f));
    alignas(16) unsigned rgOffset[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(rgOffset), PointOffsets(vAbove));
    const __m128d vLow =
        TwoBaseLessLogs(prgTable + rgOffset[0], prgTable + rgOffset[1], _mm_cvtps_pd(vAbove), vBase, vPerLog);
    const __m128d vHigh = TwoBaseLessLogs(prgTable + rgOffset[2], prgTable + rgOffset[3],
                                          _mm_cvtps_pd(_mm_movehl_ps(vAbove, vAbove)), vBase, vPerLog);
    return _mm_movelh_ps(_mm_cvtpd_ps(vLow), _mm_cvtpd_ps(vHigh));
}

// The two doubles at pLow in a register's low half, those at pHigh in its
// high half.
__attribute__((target("avx2"))) inline __m256d TwoPairs(const double* pLow, const double* pHigh)
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(pLow)), _mm_loadu_pd(pHigh), 1);
}

// The same on one register of four doubles. Each point's first two doubles
// come in one load, as do its low part and the next point's first double
// (the table has a spare point after the last for this), and the lanes'
// parts are sorted out by unpacking lanes 0 with 1 and 2 with 3.
__attribute__((target("avx2"))) inline __m128 FourBaseLessLogsAvx(const double* prgTable, __m128 vRatio,
                                                                   __m256d vBase, __m256d vPerLog)
{
    const __m128 vAbove = _mm_max_ps(vRatio, _mm_set1_ps(1.0f));
    alignas(16) unsigned rgOffset[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(rgOffset), PointOffsets(vAbove));
    const double* const p0 = prgTable + rgOffset[0];
    const double* const p1 = prgTable + rgOffset[1];
    const double* const p2 = prgTable + rgOffset[2];
    const double* const p3 = prgTable + rgOffset[3];
    const __m256d vEven = TwoPairs(p0, p2);
    const __m256d vOdd = TwoPairs(p1, p3);
    const __m256d vEvenLow = TwoPairs(p0 + 2, p2 + 2);
    const __m256d vOddLow = TwoPairs(p1 + 2, p3 + 2);
    const __m256d vReciprocal = _mm256_unpacklo_pd(vEven, vOdd);
    const __m256d vLogHigh = _mm256_unpackhi_pd(vEven, vOdd);
    const __m256d vLogLow = _mm256_unpacklo_pd(vEvenLow, vOddLow);
    const __m256d z = _mm256_sub_pd(_mm256_mul_pd(_mm256_cvtps_pd(vAbove), vReciprocal), _mm256_set1_pd(1.0));
    const __m256d z2 = _mm256_mul_pd(z, z);
    const __m256d vPair1 = _mm256_add_pd(_mm256_set1_pd(-1.0 / 2), _mm256_mul_pd(z, _mm256_set1_pd(1.0 / 3)));
    const __m256d vPair2 =
        _mm256_mul_pd(z2, _mm256_add_pd(_mm256_set1_pd(-1.0 / 4), _mm256_mul_pd(z, _mm256_set1_pd(1.0 / 5))));
    const __m256d vPair3 = _mm256_mul_pd(
        _mm256_mul_pd(z2, z2), _mm256_add_pd(_mm256_set1_pd(-1.0 / 6), _mm256_mul_pd(z, _mm256_set1_pd(1.0 / 7))));
    const __m256d vSeries = _mm256_add_pd(_mm256_add_pd(vPair1, vPair2), vPair3);
    const __m256d vLog =
        _mm256_add_pd(_mm256_add_pd(vLogHigh, z), _mm256_add_pd(vLogLow, _mm256_mul_pd(z2, vSeries)));
    return _mm256_cvtpd_ps(_mm256_sub_pd(vBase, _mm256_mul_pd(vPerLog, vLog)));
}

// Runs fnFour on the ratios four at a time, and on the last one to three
// with their lanes filled up with 1; writes exactly cCount results.
template <class FourRatios>
inline void InGroupsOfFour(const float* prgRatio, float* prgOut, int cCount, const FourRatios& fnFour)
{
    int i = 0;
    for (; i + 4 <= cCount; i += 4)
        _mm_storeu_ps(prgOut + i, fnFour(_mm_loadu_ps(prgRatio + i)));
    if (i < cCount)
    {
        float rgRatio[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float rgOut[4];
        std::copy(prgRatio + i, prgRatio + cCount, rgRatio);
        _mm_storeu_ps(rgOut, fnFour(_mm_loadu_ps(rgRatio)));
        std::copy(rgOut, rgOut + (cCount - i), prgOut + i);
    }
}

// The two kernels with their table and constants, as InGroupsOfFour calls
// them.
struct TwoLaneKernel
{
    const double* prgTable;
    __m128d vBase;
    __m128d vPerLog;

    __m128 operator()(__m128 vRatio) const { return FourBaseLessLogsSse(prgTable, vRatio, vBase, vPerLog); }
};

struct FourLaneKernel
{
    const double* prgTable;
    __m256d vBase;
    __m256d vPerLog;

    __attribute__((target("avx2"))) __m128 operator()(__m128 vRatio) const
    {
        return FourBaseLessLogsAvx(prgTable, vRatio, vBase, vPerLog);
    }
};

// Flattened, so that the kernel, compiled for AVX2, is inlined into the
// loop, which a plain template, compiled for the default target, does not
// take in.
__attribute__((target("avx2"), flatten)) void BaseLessLogsAvx(const double* prgTable, const float* prgRatio,
                                                              float fBase, double fPerLog, float* prgOut, int cCount)
{
    const FourLaneKernel kernel{prgTable, _mm256_set1_pd(static_cast<double>(fBase)), _mm256_set1_pd(fPerLog)};
    InGroupsOfFour(prgRatio, prgOut, cCount, kernel);
}
// AVX-512's lanes of eight doubles take eight ratios at once: each half of a
// register holds what FourBaseLessLogsAvx's register holds for four of them,
// loaded in the same pairs, and every lane does the same operations.
#define TARGET_AVX512 __attribute__((target("avx512f,avx2")))

// GCC 12's AVX-512 intrinsics take an undefined register as the source of
// their unmasked lanes, which it then reports as uninitialised (Clang, which
// builds only the fuzz targets, does neither).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The two pairs of TwoPairs(pLow0, pHigh0) in the register's lower half, and
// those of TwoPairs(pLow1, pHigh1) in its upper half.
TARGET_AVX512 inline __m512d FourPairs(const double* pLow0, const double* pHigh0, const double* pLow1,
                                       const double* pHigh1)
{
    return _mm512_insertf64x4(_mm512_castpd256_pd512(TwoPairs(pLow0, pHigh0)), TwoPairs(pLow1, pHigh1), 1);
}

TARGET_AVX512 inline __m256 EightBaseLessLogsAvx512(const double* prgTable, __m256 vRatio, __m512d vBase,
                                                    __m512d vPerLog)
{
    const __m256 vAbove = _mm256_max_ps(vRatio, _mm256_set1_ps(1.0f));
    alignas(16) unsigned rgOffset[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(rgOffset), PointOffsets(_mm256_castps256_ps128(vAbove)));
    _mm_store_si128(reinterpret_cast<__m128i*>(rgOffset + 4), PointOffsets(_mm256_extractf128_ps(vAbove, 1)));
    const double* const p0 = prgTable + rgOffset[0];
    const double* const p1 = prgTable + rgOffset[1];
    const double* const p2 = prgTable + rgOffset[2];
    const double* const p3 = prgTable + rgOffset[3];
    const double* const p4 = prgTable + rgOffset[4];
    const double* const p5 = prgTable + rgOffset[5];
    const double* const p6 = prgTable + rgOffset[6];
    const double* const p7 = prgTable + rgOffset[7];
    const __m512d vEven = FourPairs(p0, p2, p4, p6);
    const __m512d vOdd = FourPairs(p1, p3, p5, p7);
    const __m512d vEvenLow = FourPairs(p0 + 2, p2 + 2, p4 + 2, p6 + 2);
    const __m512d vOddLow = FourPairs(p1 + 2, p3 + 2, p5 + 2, p7 + 2);
    const __m512d vReciprocal = _mm512_unpacklo_pd(vEven, vOdd);
    const __m512d vLogHigh = _mm512_unpackhi_pd(vEven, vOdd);
    const __m512d vLogLow = _mm512_unpacklo_pd(vEvenLow, vOddLow);
    const __m512d z = _mm512_sub_pd(_mm512_mul_pd(_mm512_cvtps_pd(vAbove), vReciprocal), _mm512_set1_pd(1.0));
    const __m512d z2 = _mm512_mul_pd(z, z);
    const __m512d vPair1 = _mm512_add_pd(_mm512_set1_pd(-1.0 / 2), _mm512_mul_pd(z, _mm512_set1_pd(1.0 / 3)));
    const __m512d vPair2 =
        _mm512_mul_pd(z2, _mm512_add_pd(_mm512_set1_pd(-1.0 / 4), _mm512_mul_pd(z, _mm512_set1_pd(1.0 / 5))));
    const __m512d vPair3 = _mm512_mul_pd(
        _mm512_mul_pd(z2, z2), _mm512_add_pd(_mm512_set1_pd(-1.0 / 6), _mm512_mul_pd(z, _mm512_set1_pd(1.0 / 7))));
    const __m512d vSeries = _mm512_add_pd(_mm512_add_pd(vPair1, vPair2), vPair3);
    const __m512d vLog =
        _mm512_add_pd(_mm512_add_pd(vLogHigh, z), _mm512_add_pd(vLogLow, _mm512_mul_pd(z2, vSeries)));
    return _mm512_cvtpd_ps(_mm512_sub_pd(vBase, _mm512_mul_pd(vPerLog, vLog)));
}

// Eight ratios at a time, then the rest four at a time as the AVX2 form takes
// them.
TARGET_AVX512 __attribute__((flatten)) void BaseLessLogsAvx512(const double* prgTable, const float* prgRatio,
                                                                 float fBase, double fPerLog, float* prgOut,
                                                                 int cCount)
{
    const __m512d vBase = _mm512_set1_pd(static_cast<double>(fBase));
    const __m512d vPerLog = _mm512_set1_pd(fPerLog);
    int i = 0;
    for (; i + 8 <= cCount; i += 8)
        _mm256_storeu_ps(prgOut + i, EightBaseLessLogsAvx512(prgTable, _mm256_loadu_ps(prgRatio + i), vBase, vPerLog));
    const FourLaneKernel kernel{prgTable, _mm256_set1_pd(static_cast<double>(fBase)), _mm256_set1_pd(fPerLog)};
    InGroupsOfFour(prgRatio + i, prgOut + i, cCount - i, kernel);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
} // namespace

const CRatioLog& CRatioLog::Instance()
{
    static const CRatioLog instance;
    return instance;
}

CRatioLog::CRatioLog()
{
    static_assert(sizeof(Point) == kcPointDoubles * sizeof(double), "a point is three doubles");
    for (int i = 0; i <= kcSteps; ++i)
    {
        int iExponent = 0;
        const double fMantissa = std::frexp(1.0 / (1.0 + static_cast<double>(i) / kcSteps), &iExponent);
        const double c = std::ldexp(std::nearbyint(std::ldexp(fMantissa, 14)), iExponent - 14);
        // The logarithm in extended precision, split into two doubles.
        const long double fLog = -std::log(static_cast<long double>(c));
        m_rgPoints[i].fReciprocal = c;
        m_rgPoints[i].fLogHigh = static_cast<double>(fLog);
        m_rgPoints[i].fLogLow = static_cast<double>(fLog - static_cast<long double>(m_rgPoints[i].fLogHigh));
    }
    m_rgPoints[kcSteps + 1] = Point{0.0, 0.0, 0.0};
    m_bFourLanes = ProcessorHasAvx2();
    m_bEightLanes = m_bFourLanes && ProcessorHasAvx512();
}

void CRatioLog::BaseLessLogsTwoLanes(const float* prgRatio, float fBase, double fPerLog, float* prgOut,
                                     int cCount) const
{
    const TwoLaneKernel kernel{&m_rgPoints[0].fReciprocal, _mm_set1_pd(static_cast<double>(fBase)),
                               _mm_set1_pd(fPerLog)};
    InGroupsOfFour(prgRatio, prgOut, cCount, kernel);
}

bool CRatioLog::BaseLessLogsFourLanes(const float* prgRatio, float fBase, double fPerLog, float* prgOut,
                                      int cCount) const
{
    if (!m_bFourLanes)
        return false;
    BaseLessLogsAvx(&m_rgPoints[0].fReciprocal, prgRatio, fBase, fPerLog, prgOut, cCount);
    return true;
}

bool CRatioLog::BaseLessLogsEightLanes(const float* prgRatio, float fBase, double fPerLog, float* prgOut,
                                       int cCount) const
{
    if (!m_bEightLanes)
        return false;
    BaseLessLogsAvx512(&m_rgPoints[0].fReciprocal, prgRatio, fBase, fPerLog, prgOut, cCount);
    return true;
}

void CRatioLog::BaseLessLogs(const float* prgRatio, float fBase, double fPerLog, float* prgOut, int cCount) const
{
    if (m_bEightLanes)
        BaseLessLogsAvx512(&m_rgPoints[0].fReciprocal, prgRatio, fBase, fPerLog, prgOut, cCount);
    else if (m_bFourLanes)
        BaseLessLogsAvx(&m_rgPoints[0].fReciprocal, prgRatio, fBase, fPerLog, prgOut, cCount);
    else
        BaseLessLogsTwoLanes(prgRatio, fBase, fPerLog, prgOut, cCount);
}

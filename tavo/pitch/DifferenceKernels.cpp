#include "tavo/pitch/DifferenceKernels.h"

#include <immintrin.h>

#include "kab/platform/ProcessorFeatures.h"

// The AVX kernels are compiled for AVX alone (the rest of the build targets
// the x86-64 baseline) and are only called once the processor is known to
// have it. They use no fused multiply-add: each lane does the SSE lane's sub,
// mul and add.
#define TARGET_AVX __attribute__((target("avx")))

namespace
{
// Adds the four interleaved partial sums in the order 0, 1, 2, 3, first
// finishing them with the samples past the last multiple of four.
float FinishLag(__m128 acc, const float* x, int nVector, int nHalf, int iLag)
{
    float rgPartial[4];
    _mm_storeu_ps(rgPartial, acc);
    // The tail starts at a multiple of 4, so sample j belongs to partial j - nVector.
    for (int j = nVector; j < nHalf; ++j)
    {
        const float diff = x[j] - x[j + iLag];
        rgPartial[j - nVector] += diff * diff;
    }
    return ((rgPartial[0] + rgPartial[1]) + rgPartial[2]) + rgPartial[3];
}

// The difference is taken as lagged minus current: its square is the same,
// and the freshly loaded register can be overwritten without a copy of the
// current samples (two-operand SSE).
inline __m128 AddSquaredDifference(__m128 acc, __m128 a, const float* pLagged)
{
    const __m128 diff = _mm_sub_ps(_mm_loadu_ps(pLagged), a);
    return _mm_add_ps(acc, _mm_mul_ps(diff, diff));
}

// Each window load serves eight lags, while every lag keeps its own
// summation order. The accumulators are named so that they stay in registers.
void DifferenceBlockSse(const float* x, int nHalf, int iFirstLag, float* prgOut)
{
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    const int nVector = nHalf & ~3;
    const float* p = x + iFirstLag;
    for (int j = 0; j < nVector; j += 4)
    {
        const __m128 a = _mm_loadu_ps(x + j);
        a0 = AddSquaredDifference(a0, a, p + j);
        a1 = AddSquaredDifference(a1, a, p + j + 1);
        a2 = AddSquaredDifference(a2, a, p + j + 2);
        a3 = AddSquaredDifference(a3, a, p + j + 3);
        a4 = AddSquaredDifference(a4, a, p + j + 4);
        a5 = AddSquaredDifference(a5, a, p + j + 5);
        a6 = AddSquaredDifference(a6, a, p + j + 6);
        a7 = AddSquaredDifference(a7, a, p + j + 7);
    }
    if (nVector == nHalf)
    {
        // Transposed, each register holds one partial sum of four lags, so
        // four lags are finished with three vector additions.
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        _mm_storeu_ps(prgOut, _mm_add_ps(_mm_add_ps(_mm_add_ps(a0, a1), a2), a3));
        _MM_TRANSPOSE4_PS(a4, a5, a6, a7);
        _mm_storeu_ps(prgOut + 4, _mm_add_ps(_mm_add_ps(_mm_add_ps(a4, a5), a6), a7));
        return;
    }
    prgOut[0] = FinishLag(a0, x, nVector, nHalf, iFirstLag);
    prgOut[1] = FinishLag(a1, x, nVector, nHalf, iFirstLag + 1);
    prgOut[2] = FinishLag(a2, x, nVector, nHalf, iFirstLag + 2);
    prgOut[3] = FinishLag(a3, x, nVector, nHalf, iFirstLag + 3);
    prgOut[4] = FinishLag(a4, x, nVector, nHalf, iFirstLag + 4);
    prgOut[5] = FinishLag(a5, x, nVector, nHalf, iFirstLag + 5);
    prgOut[6] = FinishLag(a6, x, nVector, nHalf, iFirstLag + 6);
    prgOut[7] = FinishLag(a7, x, nVector, nHalf, iFirstLag + 7);
}

// One lag.
float Difference(const float* x, int nHalf, int iLag)
{
    __m128 acc = _mm_setzero_ps();
    const int nVector = nHalf & ~3;
    for (int j = 0; j < nVector; j += 4)
        acc = AddSquaredDifference(acc, _mm_loadu_ps(x + j), x + j + iLag);
    return FinishLag(acc, x, nVector, nHalf, iLag);
}

// The carried kernel for cLags (1 or 4) lags.
template <int cLags>
void DifferenceCarried(const float* x, int nHalf, int iFirstLag, int jBegin, int jCarry, const float* prgCarryIn,
                       float* prgCarryOut, float* prgOut)
{
    __m128 acc[cLags], carry[cLags];
    for (int k = 0; k < cLags; ++k)
    {
        acc[k] = prgCarryIn != nullptr ? _mm_loadu_ps(prgCarryIn + 4 * k) : _mm_setzero_ps();
        carry[k] = _mm_setzero_ps();
    }
    if (prgCarryIn == nullptr)
        jBegin = 0;
    const float* p = x + iFirstLag;
    for (int j = jBegin; j < jCarry; j += 4)
    {
        const __m128 a = _mm_loadu_ps(x + j);
        for (int k = 0; k < cLags; ++k)
            acc[k] = AddSquaredDifference(acc[k], a, p + j + k);
    }
    for (int j = jCarry; j < nHalf; j += 4)
    {
        const __m128 a = _mm_loadu_ps(x + j);
        for (int k = 0; k < cLags; ++k)
        {
            const __m128 diff = _mm_sub_ps(_mm_loadu_ps(p + j + k), a);
            const __m128 square = _mm_mul_ps(diff, diff);
            acc[k] = _mm_add_ps(acc[k], square);
            carry[k] = _mm_add_ps(carry[k], square);
        }
    }
    for (int k = 0; k < cLags; ++k)
        _mm_storeu_ps(prgCarryOut + 4 * k, carry[k]);
    if (cLags == 4)
    {
        _MM_TRANSPOSE4_PS(acc[0], acc[1], acc[2], acc[3]);
        _mm_storeu_ps(prgOut, _mm_add_ps(_mm_add_ps(_mm_add_ps(acc[0], acc[1]), acc[2]), acc[3]));
        return;
    }
    for (int k = 0; k < cLags; ++k)
        prgOut[k] = FinishLag(acc[k], x, nHalf, nHalf, iFirstLag + k);
}

void DifferenceCarriedSse(const float* x, int nHalf, int iFirstLag, int jBegin, int jCarry, const float* prgCarryIn,
                          float* prgCarryOut, float* prgOut)
{
    DifferenceCarried<4>(x, nHalf, iFirstLag, jBegin, jCarry, prgCarryIn, prgCarryOut, prgOut);
    DifferenceCarried<4>(x, nHalf, iFirstLag + 4, jBegin, jCarry, prgCarryIn != nullptr ? prgCarryIn + 16 : nullptr,
                         prgCarryOut + 16, prgOut + 4);
}

// On AVX, register k holds lag iFirstLag + k in its low half and lag
// iFirstLag + k + 4 in its high half, each half the four partial sums of its
// lag. The lagged samples of both lags at sample j are then one contiguous
// load of eight from x + iFirstLag + k + j, and the current samples x[j .. j + 3]
// are the same in both halves, so four registers do the work of eight SSE
// registers, lane for lane.
TARGET_AVX inline __m256 BroadcastCurrent(const float* x)
{
    const __m128 a = _mm_loadu_ps(x);
    return _mm256_insertf128_ps(_mm256_castps128_ps256(a), a, 1);
}

TARGET_AVX inline __m256 AddSquaredDifferenceAvx(__m256 acc, __m256 a, const float* pLagged)
{
    const __m256 diff = _mm256_sub_ps(_mm256_loadu_ps(pLagged), a);
    return _mm256_add_ps(acc, _mm256_mul_ps(diff, diff));
}

// Four partial sums of lag k (low half) and lag k + 4 (high half), from four
// per lag in order of lags.
TARGET_AVX inline __m256 LoadLagPair(const float* prgSums, int k)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(prgSums + 4 * k)),
                                _mm_loadu_ps(prgSums + 4 * (k + 4)), 1);
}

TARGET_AVX inline void StoreLagPair(float* prgSums, int k, __m256 sums)
{
    _mm_storeu_ps(prgSums + 4 * k, _mm256_castps256_ps128(sums));
    _mm_storeu_ps(prgSums + 4 * (k + 4), _mm256_extractf128_ps(sums, 1));
}

// Adds each lag's partial sums in the order 0, 1, 2, 3 and stores d of the
// eight lags in order. Transposed within each half, a register holds one
// partial sum of four lags, so eight lags take three vector additions.
TARGET_AVX inline void StoreFinishedLags(__m256 r0, __m256 r1, __m256 r2, __m256 r3, float* prgOut)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 p0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 p1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 p2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 p3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    _mm256_storeu_ps(prgOut, _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(p0, p1), p2), p3));
}

TARGET_AVX void DifferenceBlockAvx(const float* x, int nHalf, int iFirstLag, float* prgOut)
{
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    const int nVector = nHalf & ~3;
    const float* p = x + iFirstLag;
    for (int j = 0; j < nVector; j += 4)
    {
        const __m256 a = BroadcastCurrent(x + j);
        a0 = AddSquaredDifferenceAvx(a0, a, p + j);
        a1 = AddSquaredDifferenceAvx(a1, a, p + j + 1);
        a2 = AddSquaredDifferenceAvx(a2, a, p + j + 2);
        a3 = AddSquaredDifferenceAvx(a3, a, p + j + 3);
    }
    if (nVector == nHalf)
    {
        StoreFinishedLags(a0, a1, a2, a3, prgOut);
        return;
    }
    const __m256 rgAcc[4] = {a0, a1, a2, a3};
    for (int k = 0; k < 4; ++k)
    {
        prgOut[k] = FinishLag(_mm256_castps256_ps128(rgAcc[k]), x, nVector, nHalf, iFirstLag + k);
        prgOut[k + 4] = FinishLag(_mm256_extractf128_ps(rgAcc[k], 1), x, nVector, nHalf, iFirstLag + k + 4);
    }
}

// The difference of a lagged and a current sample on AVX lanes, as the
// carried kernel takes it: a subtraction, or the same as a fused
// multiply-add, current times -1 plus lagged, whose product is exact, so that
// its one rounding is the subtraction's. Processors that issue additions and
// multiplications on separate units then share the kernel's additions out
// among all of them.
struct SubtractedDifference
{
    TARGET_AVX static __m256 Of(__m256 vLagged, __m256 vCurrent) { return _mm256_sub_ps(vLagged, vCurrent); }
};

struct FusedDifference
{
    __attribute__((target("avx,fma"))) static __m256 Of(__m256 vLagged, __m256 vCurrent)
    {
        return _mm256_fnmadd_ps(vCurrent, _mm256_set1_ps(1.0f), vLagged);
    }
};

template <class TDifference>
TARGET_AVX inline void DifferenceCarriedAvxBy(const float* x, int nHalf, int iFirstLag, int jBegin, int jCarry,
                                              const float* prgCarryIn, float* prgCarryOut, float* prgOut)
{
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    if (prgCarryIn != nullptr)
    {
        a0 = LoadLagPair(prgCarryIn, 0);
        a1 = LoadLagPair(prgCarryIn, 1);
        a2 = LoadLagPair(prgCarryIn, 2);
        a3 = LoadLagPair(prgCarryIn, 3);
    }
    else
        jBegin = 0;
    const float* p = x + iFirstLag;
    for (int j = jBegin; j < jCarry; j += 4)
    {
        const __m256 a = BroadcastCurrent(x + j);
        const __m256 d0 = TDifference::Of(_mm256_loadu_ps(p + j), a);
        const __m256 d1 = TDifference::Of(_mm256_loadu_ps(p + j + 1), a);
        const __m256 d2 = TDifference::Of(_mm256_loadu_ps(p + j + 2), a);
        const __m256 d3 = TDifference::Of(_mm256_loadu_ps(p + j + 3), a);
        a0 = _mm256_add_ps(a0, _mm256_mul_ps(d0, d0));
        a1 = _mm256_add_ps(a1, _mm256_mul_ps(d1, d1));
        a2 = _mm256_add_ps(a2, _mm256_mul_ps(d2, d2));
        a3 = _mm256_add_ps(a3, _mm256_mul_ps(d3, d3));
    }
    __m256 c0 = _mm256_setzero_ps(), c1 = c0, c2 = c0, c3 = c0;
    for (int j = jCarry; j < nHalf; j += 4)
    {
        const __m256 a = BroadcastCurrent(x + j);
        const __m256 d0 = TDifference::Of(_mm256_loadu_ps(p + j), a);
        const __m256 d1 = TDifference::Of(_mm256_loadu_ps(p + j + 1), a);
        const __m256 d2 = TDifference::Of(_mm256_loadu_ps(p + j + 2), a);
        const __m256 d3 = TDifference::Of(_mm256_loadu_ps(p + j + 3), a);
        const __m256 s0 = _mm256_mul_ps(d0, d0);
        const __m256 s1 = _mm256_mul_ps(d1, d1);
        const __m256 s2 = _mm256_mul_ps(d2, d2);
        const __m256 s3 = _mm256_mul_ps(d3, d3);
        a0 = _mm256_add_ps(a0, s0);
        a1 = _mm256_add_ps(a1, s1);
        a2 = _mm256_add_ps(a2, s2);
        a3 = _mm256_add_ps(a3, s3);
        c0 = _mm256_add_ps(c0, s0);
        c1 = _mm256_add_ps(c1, s1);
        c2 = _mm256_add_ps(c2, s2);
        c3 = _mm256_add_ps(c3, s3);
    }
    StoreLagPair(prgCarryOut, 0, c0);
    StoreLagPair(prgCarryOut, 1, c1);
    StoreLagPair(prgCarryOut, 2, c2);
    StoreLagPair(prgCarryOut, 3, c3);
    StoreFinishedLags(a0, a1, a2, a3, prgOut);
}

TARGET_AVX void DifferenceCarriedAvx(const float* x, int nHalf, int iFirstLag, int jBegin, int jCarry,
                                    const float* prgCarryIn, float* prgCarryOut, float* prgOut)
{
    DifferenceCarriedAvxBy<SubtractedDifference>(x, nHalf, iFirstLag, jBegin, jCarry, prgCarryIn, prgCarryOut, prgOut);
}

// Flattened, so that the fused difference, compiled for FMA, is inlined into
// the loops, which the template, compiled for AVX alone, does not take in.
__attribute__((target("avx,fma"), flatten)) void DifferenceCarriedAvxFma(const float* x, int nHalf, int iFirstLag,
                                                                          int jBegin, int jCarry,
                                                                          const float* prgCarryIn,
                                                                          float* prgCarryOut, float* prgOut)
{
    DifferenceCarriedAvxBy<FusedDifference>(x, nHalf, iFirstLag, jBegin, jCarry, prgCarryIn, prgCarryOut, prgOut);
}

// On AVX-512, register k holds lags iFirstLag + k, + k + 4, + k + 8 and
// + k + 12, one in each quarter, each quarter the four partial sums of its lag:
// the lagged samples of the four lags at sample j are one contiguous load of
// sixteen from x + iFirstLag + k + j, as two AVX lags are one load of eight. So
// four registers take the sixteen lags of two AVX calls, lane for lane, with
// the AVX call's instructions.
#define TARGET_AVX512 __attribute__((target("avx512f,fma")))

// GCC 12's AVX-512 intrinsics take an undefined register as the source of
// their unmasked lanes, which it then reports as uninitialised (Clang, which
// builds only the fuzz targets, does neither).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

TARGET_AVX512 inline __m512 BroadcastCurrent512(const float* x)
{
    return _mm512_broadcast_f32x4(_mm_loadu_ps(x));
}

// Four partial sums of lags k, k + 4, k + 8 and k + 12, from four per lag in
// order of lags.
TARGET_AVX512 inline __m512 LoadLagQuad(const float* prgSums, int k)
{
    __m512 sums = _mm512_castps128_ps512(_mm_loadu_ps(prgSums + 4 * k));
    sums = _mm512_insertf32x4(sums, _mm_loadu_ps(prgSums + 4 * (k + 4)), 1);
    sums = _mm512_insertf32x4(sums, _mm_loadu_ps(prgSums + 4 * (k + 8)), 2);
    return _mm512_insertf32x4(sums, _mm_loadu_ps(prgSums + 4 * (k + 12)), 3);
}

TARGET_AVX512 inline void StoreLagQuad(float* prgSums, int k, __m512 sums)
{
    _mm_storeu_ps(prgSums + 4 * k, _mm512_castps512_ps128(sums));
    _mm_storeu_ps(prgSums + 4 * (k + 4), _mm512_extractf32x4_ps(sums, 1));
    _mm_storeu_ps(prgSums + 4 * (k + 8), _mm512_extractf32x4_ps(sums, 2));
    _mm_storeu_ps(prgSums + 4 * (k + 12), _mm512_extractf32x4_ps(sums, 3));
}

// StoreFinishedLags for sixteen lags: the transpose works within quarters.
TARGET_AVX512 inline void StoreFinishedLags16(__m512 r0, __m512 r1, __m512 r2, __m512 r3, float* prgOut)
{
    const __m512 t0 = _mm512_unpacklo_ps(r0, r1);
    const __m512 t1 = _mm512_unpacklo_ps(r2, r3);
    const __m512 t2 = _mm512_unpackhi_ps(r0, r1);
    const __m512 t3 = _mm512_unpackhi_ps(r2, r3);
    const __m512 p0 = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    const __m512 p1 = _mm512_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    const __m512 p2 = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m512 p3 = _mm512_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    _mm512_storeu_ps(prgOut, _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(p0, p1), p2), p3));
}

// The fused difference of the AVX FMA kernel on sixteen lanes.
TARGET_AVX512 inline __m512 FusedDifference512(__m512 vLagged, __m512 vCurrent)
{
    return _mm512_fnmadd_ps(vCurrent, _mm512_set1_ps(1.0f), vLagged);
}

TARGET_AVX512 void DifferenceCarriedPairAvx512(const float* x, int nHalf, int iFirstLag, int jBegin, int jCarry,
                                               const float* prgCarryIn, float* prgCarryOut, float* prgOut)
{
    __m512 a0 = _mm512_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    if (prgCarryIn != nullptr)
    {
        a0 = LoadLagQuad(prgCarryIn, 0);
        a1 = LoadLagQuad(prgCarryIn, 1);
        a2 = LoadLagQuad(prgCarryIn, 2);
        a3 = LoadLagQuad(prgCarryIn, 3);
    }
    else
        jBegin = 0;
    const float* p = x + iFirstLag;
    for (int j = jBegin; j < jCarry; j += 4)
    {
        const __m512 a = BroadcastCurrent512(x + j);
        const __m512 d0 = FusedDifference512(_mm512_loadu_ps(p + j), a);
        const __m512 d1 = FusedDifference512(_mm512_loadu_ps(p + j + 1), a);
        const __m512 d2 = FusedDifference512(_mm512_loadu_ps(p + j + 2), a);
        const __m512 d3 = FusedDifference512(_mm512_loadu_ps(p + j + 3), a);
        a0 = _mm512_add_ps(a0, _mm512_mul_ps(d0, d0));
        a1 = _mm512_add_ps(a1, _mm512_mul_ps(d1, d1));
        a2 = _mm512_add_ps(a2, _mm512_mul_ps(d2, d2));
        a3 = _mm512_add_ps(a3, _mm512_mul_ps(d3, d3));
    }
    __m512 c0 = _mm512_setzero_ps(), c1 = c0, c2 = c0, c3 = c0;
    for (int j = jCarry; j < nHalf; j += 4)
    {
        const __m512 a = BroadcastCurrent512(x + j);
        const __m512 d0 = FusedDifference512(_mm512_loadu_ps(p + j), a);
        const __m512 d1 = FusedDifference512(_mm512_loadu_ps(p + j + 1), a);
        const __m512 d2 = FusedDifference512(_mm512_loadu_ps(p + j + 2), a);
        const __m512 d3 = FusedDifference512(_mm512_loadu_ps(p + j + 3), a);
        const __m512 s0 = _mm512_mul_ps(d0, d0);
        const __m512 s1 = _mm512_mul_ps(d1, d1);
        const __m512 s2 = _mm512_mul_ps(d2, d2);
        const __m512 s3 = _mm512_mul_ps(d3, d3);
        a0 = _mm512_add_ps(a0, s0);
        a1 = _mm512_add_ps(a1, s1);
        a2 = _mm512_add_ps(a2, s2);
        a3 = _mm512_add_ps(a3, s3);
        c0 = _mm512_add_ps(c0, s0);
        c1 = _mm512_add_ps(c1, s1);
        c2 = _mm512_add_ps(c2, s2);
        c3 = _mm512_add_ps(c3, s3);
    }
    StoreLagQuad(prgCarryOut, 0, c0);
    StoreLagQuad(prgCarryOut, 1, c1);
    StoreLagQuad(prgCarryOut, 2, c2);
    StoreLagQuad(prgCarryOut, 3, c3);
    StoreFinishedLags16(a0, a1, a2, a3, prgOut);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

const DifferenceKernels kSseKernels = {DifferenceBlockSse, DifferenceCarriedSse, nullptr};
const DifferenceKernels kAvxKernels = {DifferenceBlockAvx, DifferenceCarriedAvx, nullptr};
const DifferenceKernels kAvxFmaKernels = {DifferenceBlockAvx, DifferenceCarriedAvxFma, nullptr};
const DifferenceKernels kAvx512Kernels = {DifferenceBlockAvx, DifferenceCarriedAvxFma, DifferenceCarriedPairAvx512};
} // namespace

const DifferenceKernels& SseDifferenceKernels()
{
    return kSseKernels;
}

const DifferenceKernels* AvxDifferenceKernels()
{
    return ProcessorHasAvx() ? &kAvxKernels : nullptr;
}

const DifferenceKernels* AvxFmaDifferenceKernels()
{
    return ProcessorHasAvx() && ProcessorHasFma() ? &kAvxFmaKernels : nullptr;
}

const DifferenceKernels* Avx512DifferenceKernels()
{
    return AvxFmaDifferenceKernels() != nullptr && ProcessorHasAvx512() ? &kAvx512Kernels : nullptr;
}

const DifferenceKernels& FastestDifferenceKernels()
{
    const DifferenceKernels* pAvx512 = Avx512DifferenceKernels();
    if (pAvx512 != nullptr)
        return *pAvx512;
    const DifferenceKernels* pAvxFma = AvxFmaDifferenceKernels();
    if (pAvxFma != nullptr)
        return *pAvxFma;
    const DifferenceKernels* pAvx = AvxDifferenceKernels();
    return pAvx != nullptr ? *pAvx : kSseKernels;
}

void DifferenceLags(const float* x, int nHalf, int iFirstLag, int cLags, float* prgOut)
{
    for (int k = 0; k < cLags; ++k)
        prgOut[k] = Difference(x, nHalf, iFirstLag + k);
}

void DifferenceCarriedLags(const float* x, int nHalf, int iFirstLag, int cLags, int jBegin, int jCarry,
                           const float* prgCarryIn, float* prgCarryOut, float* prgOut)
{
    for (int k = 0; k < cLags;)
    {
        const float* prgIn = prgCarryIn != nullptr ? prgCarryIn + 4 * k : nullptr;
        if (cLags - k >= 4)
        {
            DifferenceCarried<4>(x, nHalf, iFirstLag + k, jBegin, jCarry, prgIn, prgCarryOut + 4 * k, prgOut + k);
            k += 4;
        }
        else
        {
            DifferenceCarried<1>(x, nHalf, iFirstLag + k, jBegin, jCarry, prgIn, prgCarryOut + 4 * k, prgOut + k);
            ++k;
        }
    }
}

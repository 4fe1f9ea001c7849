#include "tavo/pitch/CPitchDetector.h"

#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

#include <emmintrin.h>

#include "kab/platform/TrackedMalloc.h"
#include "tavo/pitch/DifferenceKernels.h"

namespace
{
// Lags computed together in one pass over the window: each window load then
// serves several lags, while every lag keeps its own summation order.
const int kLagBlock = kDifferenceBlockLags;

// u(lag) = d(lag) / ((1 / lag) * running sum) for four lags from iFirstLag,
// each operation the same IEEE operation as one lag at a time.
inline __m128 Normalise4(__m128 d, __m128 runningSum, int iFirstLag)
{
    const float fFirst = static_cast<float>(iFirstLag);
    const __m128 lags = _mm_add_ps(_mm_set1_ps(fFirst), _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f));
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), lags);
    return _mm_div_ps(d, _mm_mul_ps(inverse, runningSum));
}

// Bit k set when lag k of four may improve the best minimum: the normalised
// value before it (u1) is a local minimum whose refined value m may lie under
// fBest. With u2 = u1 + a and u = u1 + b (a, b >= 0 at a minimum), the
// refinement gives m = u1 - (a - b)^2 / (8 (a + b)), never below
// (10 u1 - u2 - u) / 8; the test uses that bound with a margin far above
// float rounding, so no lag that the scan would take is passed over. The
// three vectors hold the u two lags, one lag and no lag before each of the four.
inline int MayImproveMinimum4(__m128 u2, __m128 u1, __m128 u, float fBest)
{
    const __m128 minimum = _mm_and_ps(_mm_cmple_ps(u1, u2), _mm_cmple_ps(u1, u));
    const __m128 lowest = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(10.0f), u1), u2), u), _mm_set1_ps(0.125f));
    const __m128 margin = _mm_mul_ps(_mm_add_ps(_mm_add_ps(u1, u2), u), _mm_set1_ps(1e-4f));
    const __m128 below = _mm_cmplt_ps(lowest, _mm_add_ps(_mm_set1_ps(fBest), margin));
    return _mm_movemask_ps(_mm_and_ps(minimum, below));
}

// The same test for a block of eight normalised values, u0 and u4, after the
// two values before the block. The shifted vectors are built in registers:
// loading them from the stored values would have each load straddle two
// stores, which the processor cannot forward.
inline int MayImproveMinimum8(float fBefore2, float fBefore1, __m128 u0, __m128 u4, float fBest)
{
    const __m128 before = _mm_unpacklo_ps(_mm_set_ss(fBefore2), _mm_set_ss(fBefore1));
    const __m128 twoBefore0 = _mm_movelh_ps(before, u0);                              // u[-2 .. 1]
    const __m128 oneBefore0 = _mm_shuffle_ps(twoBefore0, u0, _MM_SHUFFLE(2, 1, 2, 1)); // u[-1 .. 2]
    const __m128 twoBefore4 = _mm_shuffle_ps(u0, u4, _MM_SHUFFLE(1, 0, 3, 2));        // u[2 .. 5]
    const __m128 oneBefore4 = _mm_shuffle_ps(twoBefore4, u4, _MM_SHUFFLE(2, 1, 2, 1)); // u[3 .. 6]
    return MayImproveMinimum4(twoBefore0, oneBefore0, u0, fBest) | MayImproveMinimum4(twoBefore4, oneBefore4, u4, fBest);
}

} // namespace

CPitchDetector::CPitchDetector(float fSampleRate, int nWindowSize, int nHopSize, int nHistorySize)
    : m_fSampleRate(fSampleRate),
      m_nWindowSize(nWindowSize),
      m_nHopSize(nHopSize),
      m_fGate(0.01f),
      m_prgWindow(nullptr),
      m_History(nHistorySize),
      m_prgCarriedSums(nullptr),
      m_cCarriedLags(0),
      m_nCarriedShift(0),
      m_nLastPush(0),
      m_CarryState(cs_none),
      m_pKernels(&FastestDifferenceKernels())
{
    if (nWindowSize < 1 || nHopSize < 1)
        throw std::invalid_argument("pitch detector: window and hop sizes must be positive");
    if (nWindowSize > INT_MAX / static_cast<int>(sizeof(float)))
        throw std::bad_alloc();
    const int cbWindow = static_cast<int>(sizeof(float)) * nWindowSize;
    m_prgWindow = static_cast<float*>(TrackedMalloc(cbWindow, "tavo_PitchDetector", __LINE__));
    if (m_prgWindow == nullptr)
        throw std::bad_alloc();
    std::memset(m_prgWindow, 0, cbWindow);

    // Sums are carried only where the difference length is a multiple of four
    // (and their four floats per lag can be counted in bytes).
    const int nHalf = nWindowSize / 2;
    if (nHalf >= 4 && nHalf % 4 == 0 && nHalf <= INT_MAX / static_cast<int>(4 * sizeof(float)))
    {
        // Lags 1 to nHalf: a block kernel over the last lags keeps the sums
        // of one lag past them.
        const int cbCarried = static_cast<int>(4 * sizeof(float)) * nHalf;
        m_prgCarriedSums = static_cast<float*>(TrackedMalloc(cbCarried, "tavo_PitchDetector", __LINE__));
        if (m_prgCarriedSums == nullptr)
        {
            TrackedFree(m_prgWindow);
            throw std::bad_alloc();
        }
    }
}

CPitchDetector::~CPitchDetector()
{
    TrackedFree(m_prgCarriedSums);
    TrackedFree(m_prgWindow);
}

int CPitchDetector::CarriedShiftFor(int nPush) const
{
    const int nHalf = m_nWindowSize / 2;
    if (m_prgCarriedSums == nullptr || nPush % 4 != 0 || 2 * nPush < nHalf || nPush >= nHalf)
        return 0;
    return nPush;
}

void CPitchDetector::PushSamples(int n, const float* prgSamples)
{
    if (n <= 0)
        return;
    m_CarryState = m_CarryState == cs_stored && n == m_nCarriedShift ? cs_ready : cs_none;
    m_nLastPush = n;
    if (n >= m_nWindowSize)
    {
        std::memcpy(m_prgWindow, prgSamples + (n - m_nWindowSize), sizeof(float) * m_nWindowSize);
        return;
    }
    const int nKept = m_nWindowSize - n;
    std::memmove(m_prgWindow, m_prgWindow + n, sizeof(float) * nKept);
    std::memcpy(m_prgWindow + nKept, prgSamples, sizeof(float) * n);
}

// After a push of n samples, the window's first nHalf - n squared differences
// of every lag are the last ones of the window before, summed from zero in
// the same order. So while the window moves by a steady push, each lag's
// partial sums over those samples are kept, and the next window starts from
// them instead of adding those squares again; no lag's summation order
// changes, so neither does any value.
float CPitchDetector::EstimateFrequency()
{
    const float* x = m_prgWindow;
    const int nHalf = m_nWindowSize / 2;
    const int nShift = CarriedShiftFor(m_nLastPush);
    const int cReadyLags = m_CarryState == cs_ready ? m_cCarriedLags : 0;
    // Carried sums cover a window's samples before this one.
    const int jResume = nHalf - nShift;
    m_CarryState = nShift > 0 ? cs_stored : cs_none;
    m_nCarriedShift = nShift;
    m_cCarriedLags = 0;

    float fBest = 1e8f;
    float fPeriod = 1.0f;
    float fRunningSum = 0.0f;
    float d1 = 0.0f, d2 = 0.0f; // raw values at lag - 1 and lag - 2
    float u1 = 0.0f, u2 = 0.0f; // normalised values at lag - 1 and lag - 2

    // A pair kernel leaves the next block's values in the upper half of rgD.
    float rgD[2 * kLagBlock], rgU[kLagBlock];
    bool bNextBlockReady = false;
    for (int iFirstLag = 1; iFirstLag < nHalf; iFirstLag += kLagBlock)
    {
        const int cLags = nHalf - iFirstLag < kLagBlock ? nHalf - iFirstLag : kLagBlock;
        // The lags after the last whole block go through a block kernel too,
        // its extra lags unused, where their reads stay inside the window and
        // their carried sums inside lags 1 to nHalf: each lag's sums are its
        // own, and far quicker on the wide lanes.
        const int iBlockLast = iFirstLag + kLagBlock - 1;
        const bool bWholeBlock = cLags == kLagBlock || iBlockLast <= nHalf;
        if (bNextBlockReady)
        {
            std::memcpy(rgD, rgD + kLagBlock, sizeof(float) * kLagBlock);
            bNextBlockReady = false;
        }
        else if (nShift > 0)
        {
            // Blocks start at the same lags in every window, so a block's sums
            // were carried whole or not at all.
            float* prgCarry = m_prgCarriedSums + 4 * (iFirstLag - 1);
            const float* prgCarryIn = iFirstLag + cLags - 1 <= cReadyLags ? prgCarry : nullptr;
            // Two blocks go through a pair kernel where the second is whole as
            // the first is, and its sums were carried as the first's were.
            const int iPairLast = iFirstLag + 2 * kLagBlock - 1;
            const int cPairLags = nHalf - iFirstLag < 2 * kLagBlock ? nHalf - iFirstLag : 2 * kLagBlock;
            const bool bPair = m_pKernels->pCarriedPair != nullptr && iPairLast <= nHalf
                               && (iFirstLag + cPairLags - 1 <= cReadyLags) == (prgCarryIn != nullptr);
            if (bPair)
            {
                m_pKernels->pCarriedPair(x, nHalf, iFirstLag, jResume, nShift, prgCarryIn, prgCarry, rgD);
                bNextBlockReady = cPairLags > kLagBlock;
                m_cCarriedLags = iFirstLag + cPairLags - 1;
            }
            else
            {
                if (bWholeBlock)
                    m_pKernels->pCarried(x, nHalf, iFirstLag, jResume, nShift, prgCarryIn, prgCarry, rgD);
                else
                    DifferenceCarriedLags(x, nHalf, iFirstLag, cLags, jResume, nShift, prgCarryIn, prgCarry, rgD);
                m_cCarriedLags = iFirstLag + cLags - 1;
            }
        }
        else if (bWholeBlock)
            m_pKernels->pBlock(x, nHalf, iFirstLag, rgD);
        else
            DifferenceLags(x, nHalf, iFirstLag, cLags, rgD);

        if (cLags == kLagBlock)
        {
            // The sums are added one by one, in order; the vectors are packed
            // from them in registers.
            float rgRunningSum[kLagBlock];
            for (int k = 0; k < kLagBlock; ++k)
                rgRunningSum[k] = fRunningSum += rgD[k];
            const __m128 u0 = Normalise4(_mm_loadu_ps(rgD),
                                         _mm_set_ps(rgRunningSum[3], rgRunningSum[2], rgRunningSum[1], rgRunningSum[0]),
                                         iFirstLag);
            const __m128 u4 = Normalise4(_mm_loadu_ps(rgD + 4),
                                         _mm_set_ps(rgRunningSum[7], rgRunningSum[6], rgRunningSum[5], rgRunningSum[4]),
                                         iFirstLag + 4);
            _mm_storeu_ps(rgU, u0);
            _mm_storeu_ps(rgU + 4, u4);
            // On signals without a clear period most blocks hold no minimum
            // that improves on the best; they are passed over as a whole,
            // which spares the scan's hard-to-predict branches.
            if (iFirstLag > 1 && MayImproveMinimum8(u2, u1, u0, u4, fBest) == 0)
            {
                d2 = rgD[kLagBlock - 2];
                d1 = rgD[kLagBlock - 1];
                u2 = rgU[kLagBlock - 2];
                u1 = rgU[kLagBlock - 1];
                continue;
            }
        }
        else
            for (int k = 0; k < cLags; ++k)
            {
                fRunningSum += rgD[k];
                rgU[k] = rgD[k] / ((1.0f / static_cast<float>(iFirstLag + k)) * fRunningSum);
            }

        for (int k = 0; k < cLags; ++k)
        {
            const int iLag = iFirstLag + k;
            const float d = rgD[k];
            const float u = rgU[k];

            // A local minimum of the normalised function at lag - 1.
            if (iLag > 2 && u1 <= u2 && u1 <= u)
            {
                float m;
                if (u1 == u2 && u1 == u)
                    m = u1;
                else
                    m = (6.0f * u1 - u2 + 3.0f * u - 4.0f * (u1 - u) * (u1 - u) / (u2 + u - 2.0f * u1)) / 8.0f;
                if (fBest > m)
                {
                    float fOffset;
                    if (d1 == d2 && d1 == d)
                        fOffset = 0.0f;
                    else
                        fOffset = (d2 - d) / (2.0f * (d2 + d - 2.0f * d1));
                    fPeriod = static_cast<float>(iLag - 1) + fOffset;
                    // The first clear minimum wins at once.
                    if (m < 0.125f)
                        return m_fSampleRate / fPeriod;
                    fBest = m;
                }
            }
            d2 = d1;
            d1 = d;
            u2 = u1;
            u1 = u;
        }
    }
    if (fPeriod > 1.0f && fBest < 0.4f)
        return m_fSampleRate / fPeriod;
    return 0.0f;
}

PitchEstimateList CPitchDetector::Analyse(int n, const float* prgSamples)
{
    PitchEstimateList list = {0, {{0, 0.0f}}};
    if (n <= 0)
        return list;

    bool bQuiet = true;
    for (int i = 0; i < n; ++i)
        if (!(prgSamples[i] >= -m_fGate && prgSamples[i] <= m_fGate))
        {
            bQuiet = false;
            break;
        }
    PushSamples(n, prgSamples);
    if (bQuiet)
        return list;

    const float fHz = FilterEstimate(EstimateFrequency());
    if (fHz > 0.0f)
    {
        list.cEntries = 1;
        list.rgEntries[0].iOffset = 0;
        list.rgEntries[0].fHz = fHz;
    }
    return list;
}

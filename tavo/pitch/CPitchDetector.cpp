#include "tavo/pitch/CPitchDetector.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <emmintrin.h>

namespace
{
// Lags computed together in one pass over the window: each window load then
// serves several lags, while every lag keeps its own summation order.
const int kLagBlock = 8;

// d(lag) = sum over j < nHalf of (x[j] - x[j + lag])^2 for the lags
// iFirstLag .. iFirstLag + Lags - 1, each summed in four interleaved float
// partial sums (j mod 4) that are added at the end in the order 0, 1, 2, 3.
template <int Lags>
void DifferenceBlock(const float* x, int nHalf, int iFirstLag, float* prgOut)
{
    __m128 rgAcc[Lags];
    for (int k = 0; k < Lags; ++k)
        rgAcc[k] = _mm_setzero_ps();

    const int nVector = nHalf & ~3;
    const float* pLagged = x + iFirstLag;
    for (int j = 0; j < nVector; j += 4)
    {
        const __m128 a = _mm_loadu_ps(x + j);
        for (int k = 0; k < Lags; ++k)
        {
            const __m128 diff = _mm_sub_ps(a, _mm_loadu_ps(pLagged + j + k));
            rgAcc[k] = _mm_add_ps(rgAcc[k], _mm_mul_ps(diff, diff));
        }
    }

    for (int k = 0; k < Lags; ++k)
    {
        float rgPartial[4];
        _mm_storeu_ps(rgPartial, rgAcc[k]);
        // The tail starts at a multiple of 4, so sample j belongs to partial j - nVector.
        for (int j = nVector; j < nHalf; ++j)
        {
            const float diff = x[j] - pLagged[j + k];
            rgPartial[j - nVector] += diff * diff;
        }
        prgOut[k] = ((rgPartial[0] + rgPartial[1]) + rgPartial[2]) + rgPartial[3];
    }
}
} // namespace

CPitchDetector::CPitchDetector(float fSampleRate, int nWindowSize, int nHopSize, int nHistorySize)
    : m_fSampleRate(fSampleRate),
      m_nWindowSize(nWindowSize),
      m_nHopSize(nHopSize),
      m_fGate(0.01f),
      m_prgWindow(nullptr),
      m_History(nHistorySize)
{
    if (nWindowSize < 1 || nHopSize < 1)
        throw std::invalid_argument("pitch detector: window and hop sizes must be positive");
    const size_t cbWindow = sizeof(float) * static_cast<size_t>(nWindowSize);
    m_prgWindow = static_cast<float*>(std::malloc(cbWindow));
    if (m_prgWindow == nullptr)
        throw std::bad_alloc();
    std::memset(m_prgWindow, 0, cbWindow);
}

CPitchDetector::~CPitchDetector()
{
    std::free(m_prgWindow);
}

void CPitchDetector::PushSamples(int n, const float* prgSamples)
{
    if (n <= 0)
        return;
    if (n >= m_nWindowSize)
    {
        std::memcpy(m_prgWindow, prgSamples + (n - m_nWindowSize), sizeof(float) * m_nWindowSize);
        return;
    }
    const int nKept = m_nWindowSize - n;
    std::memmove(m_prgWindow, m_prgWindow + n, sizeof(float) * nKept);
    std::memcpy(m_prgWindow + nKept, prgSamples, sizeof(float) * n);
}

float CPitchDetector::EstimateFrequency() const
{
    const float* x = m_prgWindow;
    const int nHalf = m_nWindowSize / 2;

    float fBest = 1e8f;
    float fPeriod = 1.0f;
    float fRunningSum = 0.0f;
    float d1 = 0.0f, d2 = 0.0f; // raw values at lag - 1 and lag - 2
    float u1 = 0.0f, u2 = 0.0f; // normalised values at lag - 1 and lag - 2

    float rgD[kLagBlock];
    for (int iFirstLag = 1; iFirstLag < nHalf; iFirstLag += kLagBlock)
    {
        const int cLags = nHalf - iFirstLag < kLagBlock ? nHalf - iFirstLag : kLagBlock;
        if (cLags == kLagBlock)
            DifferenceBlock<kLagBlock>(x, nHalf, iFirstLag, rgD);
        else
            for (int k = 0; k < cLags; ++k)
                DifferenceBlock<1>(x, nHalf, iFirstLag + k, rgD + k);

        for (int k = 0; k < cLags; ++k)
        {
            const int iLag = iFirstLag + k;
            const float d = rgD[k];
            fRunningSum += d;
            const float u = d / ((1.0f / static_cast<float>(iLag)) * fRunningSum);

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

#pragma once

#include <cmath>

#include "kab/platform/FastCopy.h"
#include "kab/platform/ProcessorFeatures.h"
#include "kab/module/COutputManager.h"

// Tests and sample loops shared by the stateless arithmetic and routing
// modules.

// Two floats closer than this count as equal; a value this close to 0 counts
// as silence.
constexpr float kfNearZero = 1e-6f;
// Added to samples written one at a time inside feedback runs, so that decaying
// loops never reach denormal numbers.
constexpr float kfDenormalGuard = 1e-8f;

// Not-a-number is never near zero.
inline bool IsNearZero(float fValue)
{
    return std::fabs(fValue) <= kfNearZero;
}

inline bool IsNearOne(float fValue)
{
    return std::fabs(fValue - 1.0f) <= kfNearZero;
}

// 0 at or below 0 and for not-a-number, else at most 1.
inline float Clamp01(float fValue)
{
    if (!(fValue > 0.0f))
        return 0.0f;
    return fValue < 1.0f ? fValue : 1.0f;
}

// Zero (which implies static) when bZero, else static when bStatic; dynamic is
// a separate mark that may accompany either.
inline void SetOutputFlags(COutputManager& ports, int iOutput, bool bZero, bool bStatic,
                           bool bDynamic)
{
    if (bZero)
        ports.SetZero(iOutput);
    else if (bStatic)
        ports.SetStatic(iOutput);
    if (bDynamic)
        ports.SetDynamic(iOutput);
}

// Writes a constant output. The output port's static fill counts the samples
// that already hold the value from the buffer start, so it serves only a fill
// that starts there; one sample at a time in a feedback run, the samples after
// the first are written directly and the port's count stays true.
inline void FillConstant(COutputManager& ports, int iOutput, float*& pCursor, int cCount,
                         float fValue)
{
    if (pCursor == ports.GetBuffer(iOutput))
    {
        ports.FillStatic(iOutput, cCount, fValue);
        return;
    }
    FastFill(pCursor, fValue, cCount);
    pCursor += cCount;
}

// The loop of the vector forms: fnSample (i) for i in [0, cCount) into pTo,
// kcPass samples per pass and then the rest. A sample depends only on inputs
// at its own index, and an output is never an input shifted against it (it
// may be the same buffer): so the samples of a pass carry no dependence, which
// lets the compiler turn them into vector operations without a runtime overlap
// check. (Clang, which builds only the fuzz targets, has no such pragma.)
// Each lane does a sample's operations, so the samples are those of
// WriteSamplesInOrder to the bit, on lanes of any width.
template <int kcPass, class F>
inline void WriteSamplesLoop(float* pTo, int cCount, F& fnSample)
{
    int i = 0;
    for (; i + kcPass <= cCount; i += kcPass)
#if !defined(__clang__)
#pragma GCC ivdep
#endif
        for (int k = 0; k < kcPass; ++k)
            pTo[i + k] = fnSample(i + k);
    for (; i < cCount; ++i)
        pTo[i] = fnSample(i);
}

// The loop on SSE2's lanes of four, which every x86-64 processor has: four
// vectors a pass.
template <class F>
inline void WriteSamplesBaseline(float*& pOut, int cCount, F fnSample)
{
    WriteSamplesLoop<16>(pOut, cCount, fnSample);
    pOut += cCount;
}

// The loop on AVX2's lanes of eight, the sample function inlined into it
// (flattened: a function compiled for the default target is otherwise not
// taken into one compiled for AVX2). Call it only where the processor has AVX2.
// One vector a pass: AVX2 has masked loads, which GCC 12 at -O3 makes of an
// input read on one side of a branch, and where a pass takes two vectors it
// loads the second under the first one's mask, so that samples of the second
// half come out wrong.
template <class F>
__attribute__((target("avx2"), flatten)) void WriteSamplesAvx2Loop(float* pTo, int cCount, F fnSample)
{
    WriteSamplesLoop<8>(pTo, cCount, fnSample);
}

inline bool SampleLoopsHaveAvx2()
{
    static const bool kbAvx2 = ProcessorHasAvx2();
    return kbAvx2;
}

// The AVX2 form; false, and nothing written, where the processor lacks AVX2.
template <class F>
inline bool WriteSamplesAvx2(float*& pOut, int cCount, F fnSample)
{
    if (!SampleLoopsHaveAvx2())
        return false;
    WriteSamplesAvx2Loop(pOut, cCount, fnSample);
    pOut += cCount;
    return true;
}

// Writes fnSample (i) for i in [0, cCount) at the cursor, on the widest lanes
// the processor has, and moves the cursor past them.
template <class F>
inline void WriteSamples(float*& pOut, int cCount, F fnSample)
{
    if (!WriteSamplesAvx2(pOut, cCount, fnSample))
        WriteSamplesBaseline(pOut, cCount, fnSample);
}

// The plain form of WriteSamples, one sample after another: the reference its
// tests compare with.
template <class F>
inline void WriteSamplesInOrder(float*& pOut, int cCount, F fnSample)
{
    for (int i = 0; i < cCount; ++i)
        *pOut++ = fnSample(i);
}

// Block copy of cCount samples to the cursor, which moves past them.
inline void CopySamples(float*& pOut, const float* pIn, int cCount)
{
    FastCopy(pOut, pIn, cCount * static_cast<int>(sizeof(float)));
    pOut += cCount;
}

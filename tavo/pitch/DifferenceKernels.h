#pragma once

// The pitch detector's difference function in one instruction set:
// d(lag) = sum over j < nHalf of (x[j] - x[j + lag])^2, summed in four
// interleaved float partial sums (j mod 4) that are then added in the order
// ((p0 + p1) + p2) + p3. Every set keeps that order for every lag, so every
// set gives the same bits; a wider set only computes more lags at once.
struct DifferenceKernels
{
    // d for kDifferenceBlockLags lags from iFirstLag, the last of them at most
    // nHalf; the window holds nHalf samples past it.
    void (*pBlock)(const float* x, int nHalf, int iFirstLag, float* prgOut);

    // d for kDifferenceBlockLags lags from iFirstLag, with nHalf a multiple of
    // four, when the window's sums are carried: each lag's partial sums start
    // from prgCarryIn (four per lag) over the samples from jBegin on, or from
    // zero at sample 0 when prgCarryIn is null; from sample jCarry (a multiple
    // of four) on, every square also enters a second set of partial sums,
    // started at zero and stored to prgCarryOut. prgCarryIn may be prgCarryOut.
    void (*pCarried)(const float* x, int nHalf, int iFirstLag, int jBegin, int jCarry, const float* prgCarryIn,
                     float* prgCarryOut, float* prgOut);

    // pCarried for two blocks of lags at once, the lags of both as pCarried
    // gives them; the last of them is at most nHalf, and the window holds
    // nHalf samples past it. Null where the set has no such kernel.
    void (*pCarriedPair)(const float* x, int nHalf, int iFirstLag, int jBegin, int jCarry, const float* prgCarryIn,
                         float* prgCarryOut, float* prgOut);
};

// The lags one kernel call computes.
const int kDifferenceBlockLags = 8;

// The kernels on SSE2 lanes, which every x86-64 processor has.
const DifferenceKernels& SseDifferenceKernels();

// The kernels on AVX lanes, or null when the processor (or its system) lacks AVX.
const DifferenceKernels* AvxDifferenceKernels();

// The AVX kernels with the carried differences taken by fused multiply-adds
// (the same bits), or null when the processor lacks AVX or FMA.
const DifferenceKernels* AvxFmaDifferenceKernels();

// The AVX FMA kernels with carried pairs of blocks on AVX-512 lanes, or null
// when the processor lacks AVX-512 (or AVX or FMA).
const DifferenceKernels* Avx512DifferenceKernels();

// The widest kernels the processor runs: AVX-512, else AVX with FMA, else
// AVX, else SSE.
const DifferenceKernels& FastestDifferenceKernels();

// d for cLags (any count) lags from iFirstLag: the lags after the last whole block.
void DifferenceLags(const float* x, int nHalf, int iFirstLag, int cLags, float* prgOut);

// The carried form of DifferenceLags, with the arguments of pCarried.
void DifferenceCarriedLags(const float* x, int nHalf, int iFirstLag, int cLags, int jBegin, int jCarry,
                           const float* prgCarryIn, float* prgCarryOut, float* prgOut);

// Speed of the grain transposer (per sample) and of the pitch tracker (per
// input sample, one analysis of a 1024 window every 256 samples), the tracker
// measured beside aubio's yin and yinfast on the same input, and its
// difference function alone on each instruction set.
#include "Velto/dsp/CGrainTransposer.h"
#include "tavo/pitch/CPitchDetector.h"
#include "tavo/pitch/DifferenceKernels.h"

#include <aubio/aubio.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
const int kWindow = 1024;
const int kHop = 256;
const int kInputLength = 44100;

// A harmonic tone with noise: an analysis finds its period early in the lags.
std::vector<float> TonalInput()
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> v(kInputLength);
    for (int i = 0; i < kInputLength; ++i)
    {
        const double t = 6.283185307179586 * 196.0 * i / 44100.0;
        v[i] = static_cast<float>(0.4 * std::sin(t) + 0.2 * std::sin(2 * t + 0.3)) + noise(random);
    }
    return v;
}

// Noise: no clear period, so every analysis runs through all lags.
std::vector<float> NoiseInput()
{
    std::mt19937 random(2);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> v(kInputLength);
    for (float& s : v)
        s = noise(random);
    return v;
}

const std::vector<float>& Input(int iKind)
{
    static const std::vector<float> tonal = TonalInput();
    static const std::vector<float> noise = NoiseInput();
    return iKind == 0 ? tonal : noise;
}

const char* InputName(int iKind)
{
    return iKind == 0 ? "tone" : "noise";
}

// The transposer as the engine runs it, in blocks of 256 samples.
void BM_GrainTransposer(benchmark::State& state)
{
    CGrainTransposer transposer(2.0f);
    transposer.SetRatio(1.4983071f);
    const std::vector<float>& input = Input(0);
    std::vector<float> vOut(kHop);
    for (auto _ : state)
        for (size_t i = 0; i + kHop <= input.size(); i += kHop)
        {
            transposer.Process(input.data() + i, vOut.data(), kHop);
            benchmark::DoNotOptimize(vOut.data());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size() / kHop * kHop));
}
BENCHMARK(BM_GrainTransposer);

// The ratio moved by a pitch LFO every sample, as in a modulated line: each
// sample sets a new ratio and so recomputes the compensation.
void BM_GrainTransposerModulated(benchmark::State& state)
{
    CGrainTransposer transposer(2.0f);
    const std::vector<float>& input = Input(0);
    std::vector<float> vRatios(input.size());
    for (size_t i = 0; i < vRatios.size(); ++i)
        vRatios[i] = static_cast<float>(1.4983071 * std::pow(2.0, 0.3 / 12.0 * std::sin(6.283185307179586 * 2.0 * i / 44100.0)));
    std::vector<float> vOut(kHop), vCompensation(kHop);
    for (auto _ : state)
        for (size_t i = 0; i + kHop <= input.size(); i += kHop)
        {
            transposer.Process(input.data() + i, vRatios.data() + i, vOut.data(), vCompensation.data(), kHop);
            benchmark::DoNotOptimize(vOut.data());
            benchmark::DoNotOptimize(vCompensation.data());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size() / kHop * kHop));
}
BENCHMARK(BM_GrainTransposerModulated);

// The compensations alone, written ahead for a block of ratios moved by a
// pitch LFO, as a feedback run asks for them before it ticks the block.
void BM_GrainTransposerCompensationsAhead(benchmark::State& state)
{
    const CGrainTransposer transposer(2.0f);
    const std::vector<float>& input = Input(0);
    std::vector<float> vRatios(input.size());
    for (size_t i = 0; i < vRatios.size(); ++i)
        vRatios[i] = static_cast<float>(1.4983071 * std::pow(2.0, 0.3 / 12.0 * std::sin(6.283185307179586 * 2.0 * i / 44100.0)));
    std::vector<float> vCompensation(kHop);
    for (auto _ : state)
        for (size_t i = 0; i + kHop <= input.size(); i += kHop)
        {
            transposer.CompensationsAhead(vRatios.data() + i, vCompensation.data(), kHop);
            benchmark::DoNotOptimize(vCompensation.data());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size() / kHop * kHop));
}
BENCHMARK(BM_GrainTransposerCompensationsAhead);

// The ratio form with a ratio that holds still, as a glide at rest hands it:
// no compensation to recompute, so this is the ratio form's own cost.
void BM_GrainTransposerRatioHeld(benchmark::State& state)
{
    CGrainTransposer transposer(2.0f);
    const std::vector<float>& input = Input(0);
    const std::vector<float> vRatios(input.size(), 1.4983071f);
    std::vector<float> vOut(kHop), vCompensation(kHop);
    for (auto _ : state)
        for (size_t i = 0; i + kHop <= input.size(); i += kHop)
        {
            transposer.Process(input.data() + i, vRatios.data() + i, vOut.data(), vCompensation.data(), kHop);
            benchmark::DoNotOptimize(vOut.data());
            benchmark::DoNotOptimize(vCompensation.data());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size() / kHop * kHop));
}
BENCHMARK(BM_GrainTransposerRatioHeld);

// The transposer inside a feedback run, where the engine ticks it once per
// sample through a call it cannot inline, and the compensation sets the time
// of a delay read on the same sample: the cost of one sample there includes
// how long the compensation takes to arrive.
struct TickRig
{
    CGrainTransposer transposer{2.0f};
    const float* pRatio = nullptr;
    const float* pIn = nullptr;
    float fOut = 0.0f;
    float fCompensation = 0.0f;
};

__attribute__((noinline)) void TickOnce(TickRig& rig)
{
    rig.transposer.SetRatio(*rig.pRatio++);
    rig.fOut = rig.transposer.Process(*rig.pIn++);
    rig.fCompensation = rig.transposer.GetCompensation();
}

void BM_GrainTransposerTicked(benchmark::State& state)
{
    const std::vector<float>& input = Input(0);
    std::vector<float> vRatios(input.size());
    for (size_t i = 0; i < vRatios.size(); ++i)
        vRatios[i] = static_cast<float>(1.4983071 * std::pow(2.0, 0.3 / 12.0 * std::sin(6.283185307179586 * 2.0 * i / 44100.0)));
    std::vector<float> vLine(8192, 0.0f);
    TickRig rig;
    for (auto _ : state)
    {
        rig.pRatio = vRatios.data();
        rig.pIn = input.data();
        for (size_t i = 0; i < input.size(); ++i)
        {
            TickOnce(rig);
            const int iDelay = static_cast<int>(rig.fCompensation * 44.1f);
            vLine[i & 8191] = rig.fOut + 0.5f * vLine[(i - iDelay) & 8191];
        }
        benchmark::DoNotOptimize(vLine.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_GrainTransposerTicked);

void BM_PitchDetector(benchmark::State& state)
{
    const int iKind = static_cast<int>(state.range(0));
    state.SetLabel(InputName(iKind));
    CPitchDetector detector(44100.0f, kWindow, kWindow, 14);
    const std::vector<float>& input = Input(iKind);
    for (auto _ : state)
        for (int i = 0; i + kHop <= kInputLength; i += kHop)
            benchmark::DoNotOptimize(detector.Analyse(kHop, input.data() + i));
    state.SetItemsProcessed(state.iterations() * (kInputLength / kHop) * kHop);
}
BENCHMARK(BM_PitchDetector)->Arg(0)->Arg(1);

// The tracker's difference function over one window of noise as a steady
// push computes it: every whole block of lags from the sums carried over the
// push, with the SSE (0) or the AVX (1) kernels, or two blocks at a time with
// the AVX-512 pair kernel (2). Items are lags.
void BM_PitchDifferenceKernels(benchmark::State& state)
{
    const int iSet = static_cast<int>(state.range(0));
    const DifferenceKernels* pKernels =
        iSet == 2 ? Avx512DifferenceKernels() : iSet == 1 ? AvxDifferenceKernels() : &SseDifferenceKernels();
    if (pKernels == nullptr)
    {
        state.SkipWithError(iSet == 2 ? "this processor has no AVX-512" : "this processor has no AVX");
        return;
    }
    state.SetLabel(iSet == 2 ? "avx512 pairs" : iSet == 1 ? "avx" : "sse");
    const int nHalf = kWindow / 2;
    const int cBlocks = (nHalf - 1) / kDifferenceBlockLags;
    const int cStep = iSet == 2 ? 2 : 1;
    const float* x = Input(1).data();
    std::vector<float> vSums(4 * kDifferenceBlockLags * cBlocks, 0.0f);
    float rgOut[2 * kDifferenceBlockLags];
    for (auto _ : state)
        for (int iBlock = 0; iBlock + cStep <= cBlocks; iBlock += cStep)
        {
            float* prgSums = vSums.data() + 4 * kDifferenceBlockLags * iBlock;
            const int iFirstLag = 1 + kDifferenceBlockLags * iBlock;
            if (iSet == 2)
                pKernels->pCarriedPair(x, nHalf, iFirstLag, nHalf - kHop, kHop, prgSums, prgSums, rgOut);
            else
                pKernels->pCarried(x, nHalf, iFirstLag, nHalf - kHop, kHop, prgSums, prgSums, rgOut);
            benchmark::DoNotOptimize(rgOut);
        }
    state.SetItemsProcessed(state.iterations() * (cBlocks / cStep) * cStep * kDifferenceBlockLags);
}
BENCHMARK(BM_PitchDifferenceKernels)->Arg(0)->Arg(1)->Arg(2);

void AubioPitch(benchmark::State& state, const char* szMethod)
{
    const int iKind = static_cast<int>(state.range(0));
    state.SetLabel(InputName(iKind));
    aubio_pitch_t* pPitch = new_aubio_pitch(szMethod, kWindow, kHop, 44100);
    aubio_pitch_set_silence(pPitch, -90.0f);
    fvec_t* pIn = new_fvec(kHop);
    fvec_t* pOut = new_fvec(1);
    const std::vector<float>& input = Input(iKind);
    for (auto _ : state)
        for (int i = 0; i + kHop <= kInputLength; i += kHop)
        {
            for (int j = 0; j < kHop; ++j)
                pIn->data[j] = input[i + j];
            aubio_pitch_do(pPitch, pIn, pOut);
            benchmark::DoNotOptimize(pOut->data[0]);
        }
    state.SetItemsProcessed(state.iterations() * (kInputLength / kHop) * kHop);
    del_fvec(pOut);
    del_fvec(pIn);
    del_aubio_pitch(pPitch);
}

void BM_AubioYin(benchmark::State& state)
{
    AubioPitch(state, "yin");
}
BENCHMARK(BM_AubioYin)->Arg(0)->Arg(1);

void BM_AubioYinFast(benchmark::State& state)
{
    AubioPitch(state, "yinfast");
}
BENCHMARK(BM_AubioYinFast)->Arg(0)->Arg(1);
} // namespace

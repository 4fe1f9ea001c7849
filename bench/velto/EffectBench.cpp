// Cost of the whole effect (engine, graph and process) on stereo 48 kHz audio
// in host blocks of 256 frames, for the default program and for a busy one,
// beside three stereo pitch shifts by SoundTouch on the same input. Every
// result is reported per stereo frame (the "frame" counter, in seconds).
#include "EffectSetup.h"
#include "SoundTouchPeer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using EffectSetup::Input;
using EffectSetup::kcInput;
const int kcBlock = 256;

void MakeBusy(CWiredProduct& effect)
{
    EffectSetup::MakeBusy([&](int iIndex, float fDisplay) { effect.Set(iIndex, fDisplay); });
}

void SetFrameCounter(benchmark::State& state)
{
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kcBlock,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunEffect(benchmark::State& state, bool bBusy)
{
    CWiredProduct effect(EffectSetup::kfRate);
    if (!effect.m_bDefined || !effect.m_bBuilt)
    {
        state.SkipWithError("the graph could not be built");
        return;
    }
    if (bBusy)
        MakeBusy(effect);
    const std::vector<float> vLeft = Input(0), vRight = Input(1);
    std::vector<float> vOutLeft(kcBlock), vOutRight(kcBlock);
    int iPosition = 0;
    for (auto _ : state)
    {
        float* rgpIn[2] = {const_cast<float*>(vLeft.data()) + iPosition, const_cast<float*>(vRight.data()) + iPosition};
        float* rgpOut[2] = {vOutLeft.data(), vOutRight.data()};
        effect.Process(rgpIn, rgpOut, kcBlock);
        benchmark::DoNotOptimize(vOutLeft.data());
        iPosition = (iPosition + kcBlock) % (kcInput - kcBlock);
    }
    SetFrameCounter(state);
}

void BM_EffectDefaultProgram(benchmark::State& state)
{
    RunEffect(state, false);
}
BENCHMARK(BM_EffectDefaultProgram);

void BM_EffectBusyProgram(benchmark::State& state)
{
    RunEffect(state, true);
}
BENCHMARK(BM_EffectBusyProgram);

// The peer: three stereo pitch shifts of the same input, as three harmonies.
void BM_SoundTouchThreeShifts(benchmark::State& state)
{
    CSoundTouchPeer peer(kcBlock);
    const std::vector<float> vInterleaved = CSoundTouchPeer::InterleavedInput();
    int iPosition = 0;
    for (auto _ : state)
    {
        peer.Process(vInterleaved.data() + 2 * iPosition, kcBlock);
        benchmark::DoNotOptimize(peer.GetOutput());
        iPosition = (iPosition + kcBlock) % (kcInput - kcBlock);
    }
    SetFrameCounter(state);
}
BENCHMARK(BM_SoundTouchThreeShifts);
}

// Cost of the plug-in core around the effect: the whole effect through the
// core's block processing (as a host calls it, under the callback lock, with a
// play head whose transport stands still) beside
// the engine alone on the same program, stereo 48 kHz, for the default and a
// busy program in host blocks of 64, 256 and 1024 frames. Both read their
// input from a host buffer and write their output into it in place. Every
// result is reported per stereo frame (the "frame" counter, in seconds).
#include "CoreSetup.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using EffectSetup::Input;
using EffectSetup::kcInput;

void SetFrameCounter(benchmark::State& state, int cBlock)
{
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * cBlock,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs fnProcess on consecutive stretches of the input copied into a host
// buffer of one block.
template <typename F>
void RunBlocks(benchmark::State& state, F fnProcess)
{
    const int cBlock = static_cast<int>(state.range(0));
    const std::vector<float> vLeft = Input(0), vRight = Input(1);
    juce::AudioBuffer<float> buffer(2, cBlock);
    int iPosition = 0;
    for (auto _ : state)
    {
        buffer.copyFrom(0, 0, vLeft.data() + iPosition, cBlock);
        buffer.copyFrom(1, 0, vRight.data() + iPosition, cBlock);
        fnProcess(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        iPosition = (iPosition + cBlock) % (kcInput - cBlock);
    }
    SetFrameCounter(state, cBlock);
}

void RunEngine(benchmark::State& state, bool bBusy)
{
    CWiredProduct effect(EffectSetup::kfRate);
    if (!effect.m_bDefined || !effect.m_bBuilt)
    {
        state.SkipWithError("the graph could not be built");
        return;
    }
    if (bBusy)
        EffectSetup::MakeBusy([&](int iIndex, float fDisplay) { effect.Set(iIndex, fDisplay); });
    RunBlocks(state, [&](juce::AudioBuffer<float>& buffer) {
        float* rgpChannels[2] = {buffer.getWritePointer(0), buffer.getWritePointer(1)};
        effect.Process(rgpChannels, rgpChannels, buffer.getNumSamples());
    });
}

void RunCore(benchmark::State& state, bool bBusy)
{
    const std::unique_ptr<CQELCore> pCore = CoreSetup::MakeCore();
    if (pCore == nullptr)
    {
        state.SkipWithError("the core could not be built");
        return;
    }
    CQELCore& core = *pCore;
    // A new program holds every default, like the engine-only effect.
    core.NewProgram();
    if (bBusy)
        CoreSetup::MakeBusy(core);
    CoreSetup::CPlayHead playHead(false);
    core.setPlayHead(&playHead);
    core.prepareToPlay(EffectSetup::kfRate, static_cast<int>(state.range(0)));
    juce::MidiBuffer midi;
    RunBlocks(state, [&](juce::AudioBuffer<float>& buffer) { CoreSetup::ProcessBlock(core, buffer, midi); });
}

void BM_EngineDefaultProgram(benchmark::State& state)
{
    RunEngine(state, false);
}
BENCHMARK(BM_EngineDefaultProgram)->Arg(64)->Arg(256)->Arg(1024);

void BM_CoreDefaultProgram(benchmark::State& state)
{
    RunCore(state, false);
}
BENCHMARK(BM_CoreDefaultProgram)->Arg(64)->Arg(256)->Arg(1024);

void BM_EngineBusyProgram(benchmark::State& state)
{
    RunEngine(state, true);
}
BENCHMARK(BM_EngineBusyProgram)->Arg(64)->Arg(256)->Arg(1024);

void BM_CoreBusyProgram(benchmark::State& state)
{
    RunCore(state, true);
}
BENCHMARK(BM_CoreBusyProgram)->Arg(64)->Arg(256)->Arg(1024);
}

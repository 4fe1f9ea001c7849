// The engine's own cost: a chain of simple modules run by block, and the same
// modules closed into a feedback loop and run sample by sample. The counter
// "per_module_sample" is the time per module and per sample.

#include <benchmark/benchmark.h>

#include <vector>

#include "kab/flow/CAudioStream.h"
#include "tests/support/TestModules.h"

// out = 0.5 * in0 + in1, the cost of a typical arithmetic module.
class CBenchMix : public CTestTickedModule<2>
{
public:
    void Process(int cCount) override
    {
        const float* pIn0 = m_pIn0;
        const float* pIn1 = m_pIn1;
        float* pOut = m_pOut;
        for (int i = 0; i < cCount; ++i)
            pOut[i] = 0.5f * pIn0[i] + pIn1[i];
        m_pIn0 += cCount;
        m_pIn1 += cCount;
        m_pOut += cCount;
    }
    void Tick() override { *m_pOut++ = 0.5f * *m_pIn0++ + *m_pIn1++ + 1e-8f; }
};

// Modules 1..n in the pre chain, each fed by the one before; module n feeds
// the post chain's output module. With bLoop, module n also feeds module 1,
// which puts every module on the loop.
static void BuildChain(CAudioStream& stream, int cModules, bool bLoop)
{
    // Host input 0 enters through a module whose buffer the stream writes.
    stream.RegisterModule(tm_inlet, CreateTestModule<CTestInlet>);
    stream.RegisterModule(tm_benchMix, CreateTestModule<CBenchMix>);
    stream.SetSampleRate(48000.0f);
    stream.AddModule(tm_inlet, ct_pre, 1000);
    for (int i = 1; i <= cModules; ++i)
    {
        stream.AddModule(tm_benchMix, ct_pre, i);
        stream.Connect(ct_pre, i == 1 ? 1000 : i - 1, 0, ct_pre, i, 0);
    }
    if (bLoop)
        stream.Connect(ct_pre, cModules, 0, ct_pre, 1, 1);
    stream.AddModule(tm_benchMix, ct_post, 2000);
    stream.Connect(ct_pre, cModules, 0, ct_post, 2000, 0);
    stream.SetInputCount(1);
    stream.SetOutputCount(1);
    stream.MapInput(0, 1000, 0);
    stream.EnableInput(0, true);
    stream.MapOutput(0, 2000, 0);
    stream.EnableOutput(0, true);
    stream.Start();
}

static void RunChain(benchmark::State& state, bool bLoop)
{
    const int cModules = static_cast<int>(state.range(0));
    const int cBlock = static_cast<int>(state.range(1));
    CAudioStream stream;
    BuildChain(stream, cModules, bLoop);
    std::vector<float> input(cBlock, 0.25f);
    std::vector<float> output(cBlock);
    float* prgpInputs[1] = {input.data()};
    float* prgpOutputs[1] = {output.data()};
    // The first pass marks and orders the graph.
    stream.Process(prgpInputs, prgpOutputs, cBlock, false);
    for (auto _ : state)
    {
        stream.Process(prgpInputs, prgpOutputs, cBlock, false);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    // The output module counts as one more module.
    state.counters["per_module_sample"] = benchmark::Counter(
        static_cast<double>(cBlock) * (cModules + 1),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

static void BM_ChainByBlock(benchmark::State& state)
{
    RunChain(state, false);
}

static void BM_FeedbackLoopBySample(benchmark::State& state)
{
    RunChain(state, true);
}

BENCHMARK(BM_ChainByBlock)->Args({8, 256})->Args({32, 256})->Args({32, 512})->Args({32, 64});
BENCHMARK(BM_FeedbackLoopBySample)->Args({8, 256})->Args({32, 256})->Args({32, 512})->Args({32, 64});

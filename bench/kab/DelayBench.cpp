// The delay line's own cost: the cubic interpolated read alone, and the delay
// module run by block (with a constant or a changing time) and inside a
// feedback loop, as the product's repeat delays run (the loop's sub-block runs
// module by module once the delay has read it ahead). The counter
// "per_sample" is the time per read or per delay output sample.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/flow/ModuleType.h"
#include "kab/sample/CInterpolator.h"

namespace
{
enum BenchKey
{
    bk_signal = 1,
    bk_time = 2,
    bk_feedbackSum = 3,
    bk_delay = 4,
    bk_feedbackGain = 5,
    bk_out = 6
};

const float kfRate = 48000.0f;
// The product's repeat delays: 4100 ms.
const int kiMaxTimeMs = 4100;
const float kfTimeMs = 330.0f;
const int kcBlock = 256;

std::vector<float> Noise(int cCount, unsigned iSeed)
{
    std::mt19937 random(iSeed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> v(cCount);
    for (float& f : v)
        f = noise(random);
    return v;
}

void SetPerSampleCounter(benchmark::State& state, int cSamplesPerIteration)
{
    state.counters["per_sample"] =
        benchmark::Counter(static_cast<double>(cSamplesPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Cubic wrapped reads of a 4100 ms line at 48 kHz, one block of positions
// a little more than a sample apart, as a delay with a modulated time reads.
// Range 0: every read well inside the line; 1: every read's four samples
// straddle the line's end.
void BM_CubicReadWrapped(benchmark::State& state)
{
    const bool bAtEnd = state.range(0) != 0;
    std::vector<float> vLine = Noise(static_cast<int>(kfRate * kiMaxTimeMs / 1000), 3);
    const float fLength = static_cast<float>(vLine.size());
    std::unique_ptr<CInterpolator> pCubic(CreateInterpolator(2));
    pCubic->SetBuffer(static_cast<int>(vLine.size()), vLine.data());
    std::vector<float> vPositions(kcBlock);
    for (int i = 0; i < kcBlock; ++i)
    {
        const float fOffset = 0.37f + 0.0011f * static_cast<float>(i);
        // Index 0, length - 1 and length - 2 read across the end.
        vPositions[i] = bAtEnd ? (i % 3 == 0 ? fOffset : fLength - 1.0f - static_cast<float>(i % 3) + fOffset)
                               : 1000.0f + static_cast<float>(i) + fOffset;
    }
    float fSum = 0.0f;
    for (auto _ : state)
    {
        for (float fPosition : vPositions)
            fSum += pCubic->ReadWrapped(fPosition);
        benchmark::DoNotOptimize(fSum);
    }
    SetPerSampleCounter(state, kcBlock);
}
BENCHMARK(BM_CubicReadWrapped)->Arg(0)->Arg(1);

// A stream whose pre chain delays host input 0; host input 1 carries the time
// offset when the time changes, and the post chain copies the delay out.
// With bFeedback the delay sits in a loop: signal + 0.5 * delayed signal goes
// into the line, as in the product's repeat path.
class CDelayRig
{
public:
    CDelayRig(bool bDynamicTime, bool bFeedback)
    {
        CAudioStream& s = m_Stream;
        s.AddModule(mt_buffer, ct_pre, bk_signal);
        s.AddModule(mt_buffer, ct_pre, bk_time);
        s.AddModule(mt_delay, ct_pre, bk_delay);
        s.AddModule(mt_copy, ct_post, bk_out);
        if (bFeedback)
        {
            s.AddModule(mt_2Add, ct_pre, bk_feedbackSum);
            s.AddModule(mt_2Multiply, ct_pre, bk_feedbackGain);
            s.Connect(ct_pre, bk_signal, 0, ct_pre, bk_feedbackSum, 0);
            s.Connect(ct_pre, bk_feedbackGain, 0, ct_pre, bk_feedbackSum, 1);
            s.Connect(ct_pre, bk_feedbackSum, 0, ct_pre, bk_delay, 0);
            s.Connect(ct_pre, bk_delay, 0, ct_pre, bk_feedbackGain, 0);
        }
        else
        {
            s.Connect(ct_pre, bk_signal, 0, ct_pre, bk_delay, 0);
        }
        if (bDynamicTime)
            s.Connect(ct_pre, bk_time, 0, ct_pre, bk_delay, 1);
        s.Connect(ct_pre, bk_delay, 0, ct_post, bk_out, 0);
        int32_t prgiMessage[2] = {0, kiMaxTimeMs};
        s.SendMessage(ct_pre, bk_delay, prgiMessage);
        s.SetSampleRate(kfRate);
        s.SetInputCount(2);
        s.SetOutputCount(1);
        s.MapInput(0, bk_signal, 0);
        s.MapInput(1, bk_time, 0);
        s.MapOutput(0, bk_out, 0);
        s.EnableInput(0, true);
        s.EnableInput(1, true);
        s.EnableOutput(0, true);
        s.Start();
        Set(bk_delay, kfTimeMs);
        Set(bk_feedbackGain, 0.5f);
    }

    void Set(int iKey, float fValue)
    {
        CEvent event = {};
        event.iModule = iKey;
        event.iChain = ct_pre;
        event.etType = et_setValue;
        event.fValue = fValue;
        m_Stream.ApplyEvent(event);
    }

    CAudioStream m_Stream;
};

// Range 0: constant time, by block; 1: time changing every sample, by block;
// 2: constant time inside a feedback loop.
void BM_DelayModule(benchmark::State& state)
{
    const int iCase = static_cast<int>(state.range(0));
    CDelayRig rig(iCase == 1, iCase == 2);
    const int cInput = 48000;
    std::vector<float> vSignal = Noise(cInput, 5);
    // A slow modulation of +-20 ms around the base time.
    std::vector<float> vTime(cInput);
    for (int i = 0; i < cInput; ++i)
        vTime[i] = 20.0f * static_cast<float>(i % 4800) / 4800.0f - 10.0f;
    std::vector<float> vOut(kcBlock);
    int iPosition = 0;
    for (auto _ : state)
    {
        float* prgpInputs[2] = {vSignal.data() + iPosition, vTime.data() + iPosition};
        float* prgpOutputs[1] = {vOut.data()};
        rig.m_Stream.Process(prgpInputs, prgpOutputs, kcBlock, false);
        benchmark::DoNotOptimize(vOut.data());
        iPosition = (iPosition + kcBlock) % (cInput - kcBlock);
    }
    SetPerSampleCounter(state, kcBlock);
}
BENCHMARK(BM_DelayModule)->Arg(0)->Arg(1)->Arg(2);
}

// Cost of the whole effect (engine, graph and process) on stereo 48 kHz audio
// in host blocks of 256 frames, for the default program and for a busy one,
// beside three stereo pitch shifts by SoundTouch on the same input. Every
// result is reported per stereo frame (the "frame" counter, in seconds).
#include "Velto/process/CQELProcess.h"
#include "Velto/process/ParameterIndex.h"
#include "kab/flow/CAudioStreamHandle.h"
#include "qel/channel/CChannelManager.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/state/CParameterManager.h"

#include <SoundTouch.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
const float kfRate = 48000.0f;
const int kcBlock = 256;
const int kcInput = 48000;

// A chord of three harmonic tones with a little noise, on two channels.
std::vector<float> Input(int iChannel)
{
    std::mt19937 random(7 + iChannel);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    std::vector<float> v(kcInput);
    for (int i = 0; i < kcInput; ++i)
    {
        float f = noise(random);
        for (double dHz : {220.0, 277.18, 329.63})
        {
            const double t = 6.283185307179586 * dHz * i / kfRate;
            f += static_cast<float>(0.1 * std::sin(t + iChannel) + 0.05 * std::sin(2.0 * t));
        }
        v[i] = f;
    }
    return v;
}

// The product as the plug-in core wires it: parameter changes reach the process.
class CEffect : public IParameterChangeListener
{
public:
    CEffect()
    {
        m_Parameters.SetParameterChangeListener(this);
        m_Process.Initialise(&m_Stream, &m_Parameters, &m_Inputs, &m_Outputs, nullptr);
        m_bReady = m_Process.DefineParameters() && m_Process.DefineChannels() && m_Process.BuildGraph(0.0f);
        for (int i = 0; i < kcParameters; ++i)
            m_Parameters.SetParameterValue(0, i, m_Parameters.GetDefaultValue(i));
        m_Stream.SetSampleRate(kfRate);
        m_Stream.SetTempo(120.0f);
        m_Process.SetChannelConfiguration(2, 2);
    }

    void ParameterChanged(int iSampleOffset, int iIndex, float fPlain, float) override
    {
        m_Process.ParameterChanged(iSampleOffset, iIndex, fPlain);
    }

    // Sets a parameter by its display value (steps for stepped parameters).
    void Set(int iIndex, float fDisplay)
    {
        const int cSteps = m_Parameters.GetEnumValueCount(iIndex);
        if (cSteps > 1)
            m_Parameters.SetParameterValue(0, iIndex, fDisplay / static_cast<float>(cSteps - 1));
        else
            m_Parameters.SetDisplayValue(0, iIndex, fDisplay);
    }

    void Process(float** prgpInputs, float** prgpOutputs, int cFrames)
    {
        for (int i = 0; i < 2; ++i)
        {
            m_Stream.EnableInput(i, true);
            m_Stream.EnableOutput(i, true);
        }
        m_Stream.Process(prgpInputs, prgpOutputs, cFrames, false);
    }

    bool m_bReady = false;

private:
    CAudioStreamHandle m_Stream;
    CParameterManager m_Parameters;
    CChannelManager m_Inputs;
    CChannelManager m_Outputs;
    CQELProcess m_Process;
};

// Three lines, two Diatonic and one Recursive, with feedback and pitch and
// time modulation from a tempo-locked LFO.
void MakeBusy(CEffect& effect)
{
    const float krgModes[kcLines] = {dm_diatonic, dm_recursive, dm_diatonic};
    const float krgTimes[kcLines] = {330.0f, 520.0f, 770.0f};
    for (int iLine = 0; iLine < kcLines; ++iLine)
    {
        effect.Set(LineParameterIndex(iLine, lp_mode), krgModes[iLine]);
        effect.Set(LineParameterIndex(iLine, lp_volume), -6.0f);
        effect.Set(LineParameterIndex(iLine, lp_time), krgTimes[iLine]);
        effect.Set(LineParameterIndex(iLine, lp_feedback), 50.0f);
        effect.Set(LineParameterIndex(iLine, lp_interval), 9.0f + iLine);
        effect.Set(LineParameterIndex(iLine, lp_transpose), 15.0f);
        effect.Set(LineParameterIndex(iLine, lp_pitchMod), 0.3f);
        effect.Set(LineParameterIndex(iLine, lp_timeMod), 20.0f);
        effect.Set(LineParameterIndex(iLine, lp_pan), 40.0f + 60.0f * iLine);
    }
    effect.Set(pi_lfoTempoSync, 1.0f);
    effect.Set(pi_trackInput, 1.0f);
}

void SetFrameCounter(benchmark::State& state)
{
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kcBlock,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunEffect(benchmark::State& state, bool bBusy)
{
    CEffect effect;
    if (!effect.m_bReady)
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
    const float krgSemitones[3] = {4.0f, 7.0f, -5.0f};
    std::vector<std::unique_ptr<soundtouch::SoundTouch>> vShifters;
    for (float fSemitones : krgSemitones)
    {
        auto shifter = std::make_unique<soundtouch::SoundTouch>();
        shifter->setSampleRate(static_cast<unsigned>(kfRate));
        shifter->setChannels(2);
        shifter->setPitchSemiTones(fSemitones);
        vShifters.push_back(std::move(shifter));
    }
    const std::vector<float> vLeft = Input(0), vRight = Input(1);
    std::vector<float> vInterleaved(2 * kcInput);
    for (int i = 0; i < kcInput; ++i)
    {
        vInterleaved[2 * i] = vLeft[i];
        vInterleaved[2 * i + 1] = vRight[i];
    }
    std::vector<float> vOut(2 * kcBlock * 4);
    int iPosition = 0;
    for (auto _ : state)
    {
        for (auto& shifter : vShifters)
        {
            shifter->putSamples(vInterleaved.data() + 2 * iPosition, kcBlock);
            while (shifter->receiveSamples(vOut.data(), kcBlock * 4) != 0)
                benchmark::DoNotOptimize(vOut.data());
        }
        iPosition = (iPosition + kcBlock) % (kcInput - kcBlock);
    }
    SetFrameCounter(state);
}
BENCHMARK(BM_SoundTouchThreeShifts);
}

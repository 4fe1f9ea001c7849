// What the effect benchmarks share: the input signal and the busy program.
#pragma once

#include "Velto/process/CQELProcess.h"
#include "Velto/process/ParameterIndex.h"
#include "kab/flow/CAudioStreamHandle.h"
#include "qel/channel/CChannelManager.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/state/CParameterManager.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace EffectSetup
{
const float kfRate = 48000.0f;
const int kcInput = 48000;

// A chord of three harmonic tones with a little noise, on two channels.
inline std::vector<float> Input(int iChannel)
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

// Three lines, two Diatonic and one Recursive, with feedback and pitch and
// time modulation from a tempo-locked LFO. fnSet sets a parameter by its
// display value (steps for stepped parameters).
inline void MakeBusy(const std::function<void(int, float)>& fnSet)
{
    const float krgModes[kcLines] = {dm_diatonic, dm_recursive, dm_diatonic};
    const float krgTimes[kcLines] = {330.0f, 520.0f, 770.0f};
    for (int iLine = 0; iLine < kcLines; ++iLine)
    {
        fnSet(LineParameterIndex(iLine, lp_mode), krgModes[iLine]);
        fnSet(LineParameterIndex(iLine, lp_volume), -6.0f);
        fnSet(LineParameterIndex(iLine, lp_time), krgTimes[iLine]);
        fnSet(LineParameterIndex(iLine, lp_feedback), 50.0f);
        fnSet(LineParameterIndex(iLine, lp_interval), 9.0f + iLine);
        fnSet(LineParameterIndex(iLine, lp_transpose), 15.0f);
        fnSet(LineParameterIndex(iLine, lp_pitchMod), 0.3f);
        fnSet(LineParameterIndex(iLine, lp_timeMod), 20.0f);
        fnSet(LineParameterIndex(iLine, lp_pan), 40.0f + 60.0f * iLine);
    }
    fnSet(pi_lfoTempoSync, 1.0f);
    fnSet(pi_trackInput, 1.0f);
}

// The product without the plug-in core, wired as the core wires it:
// parameter changes reach the process, the engine renders host blocks.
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
}

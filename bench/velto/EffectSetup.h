// What the effect benchmarks share: the input signal and the busy program.
// The effect without the plug-in core is the product as the tests wire it
// (CWiredProduct).
#pragma once

#include "Velto/process/ParameterIndex.h"
#include "tests/support/WiredProduct.h"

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
}

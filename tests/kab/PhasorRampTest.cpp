#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EnvelopeRig.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_PhasorRamp.h"

namespace
{
// A ramp at its root pitch in the post chain, playing in milliseconds.
class RampRig
{
public:
    explicit RampRig(float fRate) : m_Rig(fRate)
    {
        m_pRamp = m_Rig.BuildSource<CModule_PhasorRamp>(mt_phasorRamp);
    }
    void Send(int etType, float fValue, int iValue = 0) { m_Rig.Send(etType, fValue, iValue); }
    ModuleRig m_Rig;
    CModule_PhasorRamp* m_pRamp = nullptr;
};
}  // namespace

// At its root pitch the ramp moves 1000 / rate ms per sample and stops at the
// end marker; a loop of 100 to 200 ms wraps 205 to 105; a loop of no length
// plays as no loop.
TEST(PhasorRamp, PlaysLoopsAndStops)
{
    RampRig rig(1000.0f);
    ASSERT_NE(rig.m_pRamp, nullptr);
    rig.m_Rig.Stream().SetTuner(0);
    rig.Send(et_setRootPitch, 0.0f);
    rig.Send(et_setSize, 0.0f, 300);
    rig.Send(et_setGate, 0.0f, 1);
    std::vector<float> v = rig.m_Rig.Run(256);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(v[i], static_cast<float>(i)) << i;
    v = rig.m_Rig.RunBlocks(1, 100);
    EXPECT_EQ(v[43], 299.0f);
    EXPECT_EQ(v[44], 0.0f);  // stopped at the end marker
    EXPECT_EQ(rig.m_pRamp->GetPlayState(), CModule_PhasorRamp::ps_stopped);

    struct Case
    {
        float fLoopStart;
        float fLoopEnd;
        float fAfter;  // the position 210 samples after the gate
    };
    const Case prgCases[] = {{100.0f, 200.0f, 110.0f}, {150.0f, 150.0f, 210.0f}};
    for (const Case& c : prgCases)
    {
        SCOPED_TRACE(c.fLoopStart);
        RampRig looping(1000.0f);
        ASSERT_NE(looping.m_pRamp, nullptr);
        looping.Send(et_setRootPitch, 0.0f);
        looping.Send(et_setSize, 0.0f, 300);
        looping.Send(et_setLoopMode, 0.0f, 1);
        looping.Send(et_setMarker, c.fLoopStart, 2);
        looping.Send(et_setMarker, c.fLoopEnd, 3);
        looping.Send(et_setGate, 0.0f, 1);
        v = looping.m_Rig.RunBlocks(1, 211);
        EXPECT_FLOAT_EQ(v[210], c.fAfter);
        for (float f : v)
            ASSERT_TRUE(std::isfinite(f));
    }
}

namespace
{
// A stretch of the ramp's output: cSamples values from fFrom, fStep apart (a
// step of 0 from 0 is the silence of a stopped ramp).
struct Stretch
{
    float fFrom;
    float fStep;
    int cSamples;
};

using Signal = std::function<float(long)>;

// The ramp's modes, markers and pitch for a sample of 300 ms at 1000 Hz (so
// that at the root pitch it moves 1 ms a sample), the signals on its inputs
// (none: unconnected), where the gate that opens at sample 0 closes (-1:
// never), and the output worked out by hand, sample by sample.
struct RampCase
{
    const char* szName;
    std::vector<CEvent> vSetup;
    Signal fnPitch;
    SignalFlag pitchFlag;
    Signal fnLoopStartOffset;
    Signal fnLoopEndOffset;
    long iGateOff;
    std::vector<Stretch> vOutput;
    int iPlayStateAfter;
    double dPositionAfter;
};

CEvent Mode(int etMode)
{
    return At(0, etMode, 0.0f, 1);
}

CEvent Marker(int iWhich, float fMs)
{
    return At(0, et_setMarker, fMs, iWhich);
}

const int kiStart = 0, kiEnd = 1, kiLoopStart = 2, kiLoopEnd = 3;

Signal Constant(float f)
{
    return [f](long) { return f; };
}

// Two octaves in the engine's pitch unit (1.0 spans 64 semitones): the tuner's
// ratio for it is exactly 4.
const float kfTwoOctaves = 24.0f / 64.0f;
}  // namespace

// Every play mode, both loop kinds in both directions, the completion modes
// with and without bounces, the loop-offset inputs and pitches away from the
// root, each compared sample by sample with its worked-out output. The
// written value is the position before each step; the runs are cut into
// sub-blocks of 64 samples.
TEST(PhasorRamp, ModesLoopsOffsetsAndPitchFollowTheirWorkedOutput)
{
    const std::vector<CEvent> loop = {Mode(et_setLoopMode), Marker(kiLoopStart, 100.0f), Marker(kiLoopEnd, 200.0f)};
    auto With = [&loop](std::vector<CEvent> v) {
        v.insert(v.end(), loop.begin(), loop.end());
        return v;
    };
    const RampCase cases[] = {
        {"forward to the end marker", {}, nullptr, sf_static, nullptr, nullptr, -1,
         {{0, 1, 300}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 300.0},
        {"reverse from the end marker down to the start marker", {Mode(et_setReverseMode), Marker(kiStart, 50.0f)},
         nullptr, sf_static, nullptr, nullptr, -1,
         {{300, -1, 251}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 50.0},
        {"a gate off without completion stops where the ramp is", {}, nullptr, sf_static, nullptr, nullptr, 100,
         {{0, 1, 100}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 100.0},
        {"forward loop wraps at its end", loop, nullptr, sf_static, nullptr, nullptr, -1,
         {{0, 1, 200}, {100, 1, 100}, {100, 1, 50}}, CModule_PhasorRamp::ps_forward, 150.0},
        {"bidirectional loop turns at both ends", With({Mode(et_setLoopBidirectionalMode)}), nullptr, sf_static,
         nullptr, nullptr, -1,
         {{0, 1, 200}, {200, -1, 101}, {101, 1, 99}, {200, -1, 10}}, CModule_PhasorRamp::ps_reverse, 190.0},
        {"reverse loop wraps at its start", With({Mode(et_setReverseMode)}), nullptr, sf_static, nullptr, nullptr,
         -1, {{300, -1, 201}, {199, -1, 100}, {199, -1, 10}}, CModule_PhasorRamp::ps_reverse, 189.0},
        {"reverse bidirectional loop turns at its start", With({Mode(et_setReverseMode),
         Mode(et_setLoopBidirectionalMode)}), nullptr, sf_static, nullptr, nullptr, -1,
         {{300, -1, 201}, {101, 1, 99}, {200, -1, 10}}, CModule_PhasorRamp::ps_reverse, 190.0},
        {"completion plays on to the end marker", {Mode(et_setCompleteMode)}, nullptr, sf_static, nullptr, nullptr,
         100, {{0, 1, 300}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 300.0},
        {"completion in reverse plays on to the start marker", {Mode(et_setReverseMode), Mode(et_setCompleteMode)},
         nullptr, sf_static, nullptr, nullptr, 100,
         {{300, -1, 301}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 0.0},
        {"completion leaves a forward loop for the end marker", With({Mode(et_setCompleteMode)}), nullptr,
         sf_static, nullptr, nullptr, 250,
         {{0, 1, 200}, {100, 1, 200}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 300.0},
        {"completion of a bidirectional loop turns once at its start, then plays to the end",
         With({Mode(et_setLoopBidirectionalMode), Mode(et_setCompleteMode)}), nullptr, sf_static, nullptr, nullptr,
         250, {{0, 1, 200}, {200, -1, 101}, {101, 1, 199}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 300.0},
        {"completion of a reverse bidirectional loop turns once at its end, then plays to the start",
         With({Mode(et_setReverseMode), Mode(et_setLoopBidirectionalMode), Mode(et_setCompleteMode)}), nullptr,
         sf_static, nullptr, nullptr, 250,
         {{300, -1, 201}, {101, 1, 99}, {200, -1, 201}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 0.0},
        {"loop offsets move the loop to 120 .. 170", loop, nullptr, sf_static, Constant(20.0f), Constant(-30.0f),
         -1, {{0, 1, 170}, {120, 1, 50}, {120, 1, 10}}, CModule_PhasorRamp::ps_forward, 130.0},
        {"a loop end offset is read at every sample", loop, nullptr, sf_static, nullptr,
         [](long n) { return n < 150 ? 0.0f : -50.0f; }, -1,
         {{0, 1, 151}, {101, 1, 49}, {100, 1, 50}, {100, 1, 10}}, CModule_PhasorRamp::ps_forward, 110.0},
        {"a loop end past the end marker ends there", loop, nullptr, sf_static, nullptr, Constant(500.0f), -1,
         {{0, 1, 300}, {100, 1, 10}}, CModule_PhasorRamp::ps_forward, 110.0},
        {"a loop start offset past the loop end leaves no loop", loop, nullptr, sf_static, Constant(150.0f),
         nullptr, -1, {{0, 1, 300}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 300.0},
        {"two octaves above the root play four times as fast", {}, Constant(kfTwoOctaves), sf_static, nullptr,
         nullptr, -1, {{0, 4, 75}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped, 300.0},
        {"a root two octaves above the pitch plays at a quarter speed",
         {At(0, et_setRootPitch, kfTwoOctaves)}, nullptr, sf_static, nullptr, nullptr, -1,
         {{0, 0.25f, 100}}, CModule_PhasorRamp::ps_forward, 25.0},
        {"a moving pitch takes effect at its sample", {}, [](long n) { return n < 10 ? 0.0f : kfTwoOctaves; },
         sf_dynamic, nullptr, nullptr, -1, {{0, 1, 11}, {14, 4, 72}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped,
         300.0},
        {"a static pitch is read once a sub-block", {}, [](long n) { return n < 10 ? 0.0f : kfTwoOctaves; },
         sf_static, nullptr, nullptr, -1, {{0, 1, 64}, {64, 4, 59}, {0, 0, 10}}, CModule_PhasorRamp::ps_stopped,
         300.0},
    };
    for (const RampCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        RampRig rig(1000.0f);
        ASSERT_NE(rig.m_pRamp, nullptr);
        rig.m_Rig.Stream().SetTuner(0);
        const std::vector<std::pair<int, Signal>> inputs = {
            {0, c.fnPitch}, {1, c.fnLoopStartOffset}, {2, c.fnLoopEndOffset}};
        for (const auto& input : inputs)
        {
            if (!input.second)
                continue;
            ASSERT_NE(rig.m_Rig.Feed(input.first, input.second, input.first == 0 ? c.pitchFlag : sf_dynamic), nullptr);
        }

        std::vector<CEvent> vEvents = {At(0, et_setSize, 0.0f, 300), At(0, et_setRootPitch, 0.0f)};
        vEvents.insert(vEvents.end(), c.vSetup.begin(), c.vSetup.end());
        vEvents.push_back(At(0, et_setGate, 0.0f, 1));
        if (c.iGateOff >= 0)
            vEvents.push_back(At(c.iGateOff, et_setGate, 0.0f, 0));
        std::vector<float> vExpected;
        for (const Stretch& s : c.vOutput)
            for (int i = 0; i < s.cSamples; ++i)
                vExpected.push_back(s.fFrom + s.fStep * static_cast<float>(i));

        const std::vector<float> v = Play(rig.m_Rig, vEvents, static_cast<long>(vExpected.size()), 64);
        ASSERT_EQ(v.size(), vExpected.size());
        for (size_t i = 0; i < v.size(); ++i)
            ASSERT_EQ(v[i], vExpected[i]) << "sample " << i;
        EXPECT_EQ(rig.m_pRamp->GetPlayState(), c.iPlayStateAfter);
        EXPECT_EQ(rig.m_pRamp->GetPosition(), c.dPositionAfter);
    }
}

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EnvelopeRig.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_ADSR.h"
#include "kab/module/CModule_FadeIn.h"
#include "kab/module/CModule_FadeOut.h"

namespace
{
// The remaining distance of an exponential stage after its time: e^-5.
const float kfStageRemainder = std::exp(-5.0f);

int Samples(float fRate, float fMs)
{
    return static_cast<int>(fRate * fMs * 0.001f);
}

struct AdsrRun
{
    std::vector<float> vOut;
    int iStage;
};

// Attack 10 ms, decay 20 ms to 0.5, gate off at iGateOff, release 30 ms.
AdsrRun PlayAdsr(float fRate, int cPass, long iGateOff, long cTotal)
{
    ModuleRig rig(fRate);
    CModule_ADSR* pAdsr = rig.BuildSource<CModule_ADSR>(mt_adsr);
    if (pAdsr == nullptr)
        return {};
    std::vector<float> vOut =
        Play(rig,
             {At(0, et_setAttack, 10.0f), At(0, et_setDecay, 20.0f), At(0, et_setSustain, 0.5f),
              At(0, et_setRelease, 30.0f), At(3, et_setGate, 0.0f, 1),
              At(iGateOff, et_setGate, 0.0f, 0)},
             cTotal, cPass);
    return {vOut, pAdsr->GetStage()};
}
}  // namespace

// Every stage lasts its time in whole samples, the attack squares a rising
// root, decay and release approach their targets and land on them exactly, and
// the envelope is the same sample for sample however the host cuts its
// blocks.
TEST(AdsrEnvelope, StagesLastTheirTimesAcrossBlockCuts)
{
    for (const float fRate : {44100.0f, 96000.0f})
    {
        SCOPED_TRACE(fRate);
        const int cAttack = Samples(fRate, 10.0f);
        const int cDecay = Samples(fRate, 20.0f);
        const int cRelease = Samples(fRate, 30.0f);
        const long iGateOff = 3 + cAttack + cDecay + 500;
        const long cTotal = iGateOff + cRelease + 300;
        const AdsrRun whole = PlayAdsr(fRate, 256, iGateOff, cTotal);
        ASSERT_EQ(whole.vOut.size(), static_cast<size_t>(cTotal));
        const std::vector<float>& v = whole.vOut;

        EXPECT_EQ(v[0], 0.0f);
        EXPECT_EQ(v[2], 0.0f);
        const long iDecay = 3 + cAttack;
        for (long i = 4; i < iDecay; ++i)
            ASSERT_GT(v[i], v[i - 1]) << i;
        const float fRoot = 1.0f - kfStageRemainder;
        EXPECT_NEAR(v[iDecay - 1], fRoot * fRoot, 2e-3f);
        // The decay ramps from exactly 1.
        const float fCoefficient = 5000.0f / 20.0f / fRate;
        EXPECT_FLOAT_EQ(v[iDecay], 1.0f + (0.5f - 1.0f) * fCoefficient);
        const long iSustain = iDecay + cDecay;
        for (long i = iDecay + 1; i < iSustain; ++i)
            ASSERT_LT(v[i], v[i - 1]) << i;
        EXPECT_NEAR(v[iSustain - 1], 0.5f + 0.5f * kfStageRemainder, 2e-3f);
        for (long i = iSustain; i < iGateOff; ++i)
            ASSERT_EQ(v[i], 0.5f) << i;
        const long iOff = iGateOff + cRelease;
        for (long i = iGateOff + 1; i < iOff; ++i)
            ASSERT_LT(v[i], v[i - 1]) << i;
        EXPECT_NEAR(v[iOff - 1], 0.5f * kfStageRemainder, 2e-3f);
        for (long i = iOff; i < cTotal; ++i)
            ASSERT_EQ(v[i], 0.0f) << i;
        EXPECT_EQ(whole.iStage, CModule_ADSR::st_off);

        for (const int cPass : {1, 37, 64, 100})
        {
            SCOPED_TRACE(cPass);
            EXPECT_EQ(PlayAdsr(fRate, cPass, iGateOff, cTotal).vOut, v);
        }
    }
}

TEST(AdsrEnvelope, StagesOfNoTimeStartTheNextFromTheTarget)
{
    ModuleRig rig(44100.0f);
    CModule_ADSR* pAdsr = rig.BuildSource<CModule_ADSR>(mt_adsr);
    ASSERT_NE(pAdsr, nullptr);
    // Attack and decay of 0 ms: the sustain from the gate's sample on.
    std::vector<float> v = Play(
        rig, {At(0, et_setSustain, 0.75f), At(10, et_setGate, 0.0f, 1)}, 64, 64);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(v[i], 0.0f);
    for (int i = 10; i < 64; ++i)
        ASSERT_EQ(v[i], 0.75f) << i;
    EXPECT_EQ(pAdsr->GetStage(), CModule_ADSR::st_sustain);
}

// A sustain of 0 ends the envelope after the decay; with voice control the
// module reports itself finished at the next sub-block.
TEST(AdsrEnvelope, NoSustainEndsAfterTheDecayAndFinishesTheVoice)
{
    ModuleRig rig(44100.0f);
    CModule_ADSR* pAdsr = rig.BuildSource<CModule_ADSR>(mt_adsr);
    ASSERT_NE(pAdsr, nullptr);
    const int cDecay = Samples(44100.0f, 5.0f);
    std::vector<float> v = Play(rig,
                                {At(0, et_setVoiceControl, 0.0f, 1), At(0, et_setDecay, 5.0f),
                                 At(0, et_setGate, 0.0f, 1)},
                                256, 256);
    EXPECT_GT(v[cDecay - 1], 0.0f);
    EXPECT_EQ(v[cDecay], 0.0f);
    EXPECT_EQ(pAdsr->GetStage(), CModule_ADSR::st_off);
    EXPECT_FALSE(pAdsr->IsFinished());
    rig.Run(16);
    EXPECT_TRUE(pAdsr->IsFinished());
    EXPECT_TRUE(pAdsr->GetOutputPort(0).bZero);

    // A new gate holds the voice again.
    rig.Send(et_setGate, 0.0f, 1);
    rig.Run(16);
    EXPECT_FALSE(pAdsr->IsFinished());
}

TEST(AdsrEnvelope, GateOffAtLevelZeroSkipsTheRelease)
{
    ModuleRig rig(44100.0f);
    CModule_ADSR* pAdsr = rig.BuildSource<CModule_ADSR>(mt_adsr);
    ASSERT_NE(pAdsr, nullptr);
    Play(rig, {At(0, et_setVoiceControl, 0.0f, 1), At(0, et_setRelease, 100.0f),
               At(0, et_setGate, 0.0f, 0)},
         64, 64);
    EXPECT_EQ(pAdsr->GetStage(), CModule_ADSR::st_off);
    EXPECT_FALSE(pAdsr->IsFinished());
}

// A new sustain during the sustain moves there in int(rate × 25 ms) samples
// and lands on it exactly; a sustain of 0 or below switches off at once.
TEST(AdsrEnvelope, NewSustainMovesOverTwentyFiveMilliseconds)
{
    for (const float fRate : {44100.0f, 96000.0f})
    {
        SCOPED_TRACE(fRate);
        ModuleRig rig(fRate);
        ASSERT_NE(rig.BuildSource<CModule_ADSR>(mt_adsr), nullptr);
        const int cMove = Samples(fRate, 25.0f);
        std::vector<float> v = Play(
            rig, {At(0, et_setSustain, 0.2f), At(0, et_setGate, 0.0f, 1),
                  At(100, et_setSustain, 0.6f), At(200 + cMove, et_setSustain, -1.0f)},
            300 + cMove, 77);
        EXPECT_EQ(v[99], 0.2f);
        for (int i = 101; i < 100 + cMove; ++i)
            ASSERT_GT(v[i], v[i - 1]) << i;
        EXPECT_LT(v[99 + cMove], 0.6f);
        for (int i = 100 + cMove; i < 200 + cMove; ++i)
            ASSERT_EQ(v[i], 0.6f) << i;
        for (int i = 200 + cMove; i < 300 + cMove; ++i)
            ASSERT_EQ(v[i], 0.0f) << i;
    }
}

// A voice cut off in its sustain starts its next attack from silence, not
// from the square root of the old level.
TEST(AdsrEnvelope, DeactivationRestartsTheAttackFromSilence)
{
    ModuleRig rig(44100.0f);
    CModule_ADSR* pAdsr = rig.BuildSource<CModule_ADSR>(mt_adsr);
    ASSERT_NE(pAdsr, nullptr);
    Play(rig, {At(0, et_setAttack, 10.0f), At(0, et_setSustain, 0.8f),
               At(0, et_setGate, 0.0f, 1)},
         1024, 256);
    for (const int iReason : {ar_unmarked, ar_chainDisabled})
    {
        SCOPED_TRACE(iReason);
        pAdsr->ActivityChanged(iReason);
        EXPECT_TRUE(pAdsr->IsFinished());
        rig.Send(et_setGate, 0.0f, 1);
        const std::vector<float>& v = rig.Run(8);
        const float fCoefficient = 5000.0f / 10.0f / 44100.0f;
        EXPECT_FLOAT_EQ(v[0], fCoefficient * fCoefficient);
        rig.Run(1024);
    }
}

// 15 ms at 48 kHz: a gain step of 1/720 from the gate on; silent and flagged
// so before it, and a gate off changes nothing.
TEST(FadeIn, FadesInOverItsTimeAfterTheGate)
{
    ModuleRig rig(48000.0f);
    CModule_FadeIn* pFade =
        rig.Build<CModule_FadeIn>(mt_fadeIn, false, [](long) { return 0.5f; });
    ASSERT_NE(pFade, nullptr);
    rig.Run(64);
    EXPECT_TRUE(pFade->GetOutputPort(0).bZero);
    std::vector<float> v = Play(rig, {At(10, et_setGate, 0.0f, 1), At(300, et_setGate, 0.0f, 0)},
                                1024, 100);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(v[i], 0.0f);
    // The gain of every sample, to the bit: a float sum of the steps.
    const float fStep = 1.0f / (15.0f / 1000.0f * 48000.0f);
    EXPECT_FLOAT_EQ(fStep, 1.0f / 720.0f);
    float fGain = 0.0f;
    for (int i = 10; i < 1024; ++i)
    {
        fGain = std::min(fGain + fStep, 1.0f);
        ASSERT_EQ(v[i], 0.5f * fGain) << i;
    }
    EXPECT_LT(v[10 + 718], 0.5f);
    EXPECT_EQ(v[10 + 720], 0.5f);
}

// Gate off with voice control: released at the next sub-block, a linear fade
// over the release time, finished at the sub-block after the gain reached 0.
// Only a new activation gives the gain back.
TEST(FadeOut, FadesOutAfterTheGateAndFinishesTheVoice)
{
    ModuleRig rig(48000.0f);
    CModule_FadeOut* pFade =
        rig.Build<CModule_FadeOut>(mt_fadeOut, false, [](long) { return 0.5f; });
    ASSERT_NE(pFade, nullptr);
    rig.Run(64);
    EXPECT_TRUE(pFade->GetOutputPort(0).bZero);
    std::vector<float> v = Play(rig,
                                {At(0, et_setVoiceControl, 0.0f, 1), At(0, et_setRelease, 10.0f),
                                 At(0, et_setGate, 0.0f, 1), At(100, et_setGate, 0.0f, 0)},
                                1000, 128);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(v[i], 0.5f) << i;
    const float fStep = 1.0f / (10.0f / 1000.0f * 48000.0f);
    EXPECT_FLOAT_EQ(fStep, 1.0f / 480.0f);
    float fGain = 1.0f;
    for (int i = 100; i < 1000; ++i)
    {
        fGain = std::max(fGain - fStep, 0.0f);
        ASSERT_EQ(v[i], 0.5f * fGain) << i;
    }
    EXPECT_EQ(v[999], 0.0f);
    EXPECT_TRUE(pFade->IsFinished());

    // Gate on again without an activation: the gain stays at 0.
    rig.Send(et_setGate, 0.0f, 1);
    EXPECT_EQ(rig.Run(32)[31], 0.5f);
    EXPECT_FALSE(pFade->IsFinished());
    rig.Send(et_setGate, 0.0f, 0);
    rig.Run(32);
    EXPECT_TRUE(pFade->IsFinished());
    EXPECT_EQ(rig.Run(32)[0], 0.0f);
}

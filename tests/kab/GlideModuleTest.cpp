#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SignalSources.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_InertiaV.h"
#include "kab/module/CModule_SampleAndHold.h"
#include "kab/module/CModule_Smoother.h"

// The glide of the module, sample by sample, from fFrom with step fStep
// towards fTarget: every sample shows the value before the step.
static std::vector<float> ExpectedGlide(float fFrom, float fTarget, float fStep, int cSamples)
{
    std::vector<float> vOut;
    float fValue = fFrom;
    bool bDone = fFrom == fTarget;
    for (int i = 0; i < cSamples; ++i)
    {
        vOut.push_back(fValue);
        if (bDone)
            continue;
        fValue += fStep;
        if ((fStep > 0.0f && fValue >= fTarget) || (fStep < 0.0f && fValue <= fTarget))
        {
            fValue = fTarget;
            bDone = true;
        }
    }
    return vOut;
}

// A glide module mapped to the host output, past its first sub-block (which
// takes first values without gliding) and holding fStart.
class GlideTest : public ::testing::Test
{
protected:
    void Start(float fStart)
    {
        m_pGlide = m_Rig.BuildSource<CModule_InertiaV>(mt_inertiaV);
        ASSERT_NE(m_pGlide, nullptr);
        m_Rig.Send(et_setValue, fStart);
        EXPECT_EQ(m_Rig.Run(64)[0], fStart);
    }
    const OutputPort& Port() const { return m_pGlide->GetOutputPort(0); }

    ModuleRig m_Rig{44100.0f};
    CModule_InertiaV* m_pGlide = nullptr;
};

// 10 ms at 44100 Hz: a step of 1/441 from the event's sample on, exactly 1.0
// from the sample where the sum first reaches it, then a static output.
TEST_F(GlideTest, GlidesLinearlyAndLandsExactlyOnTheTarget)
{
    Start(0.0f);
    EXPECT_TRUE(Port().bZero);
    m_Rig.Send(et_setSlewUpTime, 10.0f, 0, 100);
    m_Rig.Send(et_setValue, 1.0f, 0, 100);
    const std::vector<float>& vOut = m_Rig.Run(1000);
    const float fStep = 1.0f / (10.0f * 44100.0f / 1000.0f);
    const std::vector<float> vGlide = ExpectedGlide(0.0f, 1.0f, fStep, 900);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(vOut[i], 0.0f) << i;
    for (int i = 0; i < 900; ++i)
        ASSERT_EQ(vOut[100 + i], vGlide[i]) << i;
    EXPECT_EQ(vOut[101], fStep);
    // The glide takes 441 or 442 samples, as rounding of the sum decides.
    EXPECT_LT(vOut[100 + 440], 1.0f);
    EXPECT_EQ(vOut[100 + 442], 1.0f);
    EXPECT_EQ(m_pGlide->GetState(), CModule_InertiaV::gs_idle);
    EXPECT_TRUE(Port().bStatic);
    EXPECT_FALSE(Port().bZero);
}

TEST_F(GlideTest, FallsOverTheFallTime)
{
    Start(1.0f);
    m_Rig.Send(et_setSlewDownTime, 2.0f);
    m_Rig.Send(et_setValue, 0.25f);
    const std::vector<float>& vOut = m_Rig.Run(200);
    const float fStep = -0.75f / (2.0f * 44100.0f / 1000.0f);
    const std::vector<float> vGlide = ExpectedGlide(1.0f, 0.25f, fStep, 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(vOut[i], vGlide[i]) << i;
    EXPECT_TRUE(Port().bDynamic) << "still gliding when the sub-block began";
}

// A time of 0, one too small to count, a negative one or one that is not a
// number moves the whole distance in one sample; never away from the target.
TEST(GlideTimes, DegenerateTimesMoveTheWholeDistanceInOneSample)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int etTime;
        float fTime;
        float fTarget;
    };
    const Case prgCases[] = {
        {et_setSlewUpTime, 0.0f, 1.0f},   {et_setSlewUpTime, 1e-7f, 1.0f},
        {et_setSlewUpTime, -5.0f, 1.0f},  {et_setSlewUpTime, fNaN, 1.0f},
        {et_setSlewDownTime, -5.0f, -1.0f}, {et_setSlewDownTime, 0.0f, -1.0f},
    };
    for (const Case& c : prgCases)
    {
        ModuleRig rig(44100.0f);
        ASSERT_NE(rig.BuildSource<CModule_InertiaV>(mt_inertiaV), nullptr);
        rig.Send(et_setValue, 0.5f);
        rig.Run(64);
        rig.Send(c.etTime, c.fTime);
        rig.Send(et_setValue, c.fTarget);
        const std::vector<float>& vOut = rig.Run(64);
        EXPECT_EQ(vOut[0], 0.5f) << c.fTime;
        for (int i = 1; i < 64; ++i)
            ASSERT_EQ(vOut[i], c.fTarget) << c.fTime << " sample " << i;
    }
}

// Targets that are not finite numbers are ignored, jumping or gliding: a
// later normal target still glides from the last finite value and ends.
TEST(GlideTargets, NonFiniteTargetsAreIgnored)
{
    const float rgfBad[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float fBad : rgfBad)
    {
        ModuleRig rig(44100.0f);
        CModule_InertiaV* pGlide = rig.BuildSource<CModule_InertiaV>(mt_inertiaV);
        ASSERT_NE(pGlide, nullptr);
        rig.Send(et_setValue, fBad);
        rig.Send(et_setValue, 0.5f, 0, 1);
        EXPECT_EQ(rig.Run(64)[63], 0.5f) << fBad;
        rig.Send(et_setSlewUpTime, 1.0f);
        rig.Send(et_setValue, fBad);
        for (float fOut : rig.Run(64))
            ASSERT_EQ(fOut, 0.5f) << fBad;
        rig.Send(et_setValue, 1.0f);
        const std::vector<float>& vOut = rig.Run(128);
        const std::vector<float> vGlide = ExpectedGlide(0.5f, 1.0f, 0.5f / 44.1f, 128);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(vOut[i], vGlide[i]) << fBad << " sample " << i;
        EXPECT_EQ(pGlide->GetState(), CModule_InertiaV::gs_idle);
    }
}

TEST_F(GlideTest, FirstValuesJumpUntilTheFirstSubBlock)
{
    m_pGlide = m_Rig.BuildSource<CModule_InertiaV>(mt_inertiaV);
    ASSERT_NE(m_pGlide, nullptr);
    m_Rig.Send(et_setValue, 0.7f);
    // The first sub-block (0..9) ends the jump; a value at sample 10 glides.
    m_Rig.Send(et_setValue, 0.2f, 0, 10);
    const std::vector<float>& vOut = m_Rig.Run(20);
    EXPECT_EQ(vOut[0], 0.7f);
    EXPECT_EQ(vOut[9], 0.7f);
    EXPECT_EQ(vOut[10], 0.7f);
    EXPECT_LT(vOut[11], 0.7f);
    EXPECT_GT(vOut[11], 0.2f);
}

// A jump request lasts one sub-block: a value there lands at once, a value
// in the next sub-block of the same pass glides.
TEST_F(GlideTest, JumpRequestMakesTheNextSubBlockJump)
{
    Start(0.0f);
    m_Rig.Stream().RequestJump();
    m_Rig.Send(et_setValue, 0.6f);
    m_Rig.Send(et_setValue, 0.9f, 0, 5);
    const std::vector<float>& vOut = m_Rig.Run(10);
    EXPECT_EQ(vOut[0], 0.6f);
    EXPECT_EQ(vOut[5], 0.6f);
    EXPECT_GT(vOut[6], 0.6f);
    EXPECT_LT(vOut[6], 0.9f);
}

TEST_F(GlideTest, TargetEqualToTheValueStaysIdleAndStatic)
{
    Start(0.5f);
    m_Rig.Send(et_setValue, 0.5f);
    for (float fOut : m_Rig.Run(300))
        ASSERT_EQ(fOut, 0.5f);
    EXPECT_EQ(m_pGlide->GetState(), CModule_InertiaV::gs_idle);
    EXPECT_TRUE(Port().bStatic);
    EXPECT_FALSE(Port().bDynamic);
}

// A longer rise time during a glide: the rest of the distance takes the
// whole new time, from the value reached.
TEST_F(GlideTest, NewRiseTimeRestartsFromTheCurrentValue)
{
    Start(0.0f);
    m_Rig.Send(et_setSlewUpTime, 10.0f);
    m_Rig.Send(et_setValue, 1.0f);
    m_Rig.Send(et_setSlewUpTime, 20.0f, 0, 100);
    const std::vector<float>& vOut = m_Rig.Run(1200);
    const float fStep = 1.0f / 441.0f;
    const float fReached = ExpectedGlide(0.0f, 1.0f, fStep, 101)[100];
    const float fNewStep = (1.0f - fReached) / (20.0f * 44100.0f / 1000.0f);
    const std::vector<float> vGlide = ExpectedGlide(fReached, 1.0f, fNewStep, 1100);
    for (int i = 0; i < 1100; ++i)
        ASSERT_EQ(vOut[100 + i], vGlide[i]) << i;
    EXPECT_LT(vOut[100 + 880], 1.0f);
    EXPECT_EQ(vOut[100 + 883], 1.0f);
}

// Time mode 1: the glide lasts rate x distance^2 ms (here 10 x 0.25 = 2.5 ms,
// 110.25 samples).
TEST_F(GlideTest, OtherTimeModeGrowsWithTheSquareOfTheDistance)
{
    Start(0.0f);
    m_Rig.Send(et_setInertiaMode, 0.0f, 1);
    m_Rig.Send(et_setSlewUpTime, 10.0f);
    m_Rig.Send(et_setValue, 0.5f);
    const std::vector<float>& vOut = m_Rig.Run(200);
    EXPECT_LT(vOut[110], 0.5f);
    EXPECT_EQ(vOut[112], 0.5f);
}

// Enabling the glide's chain lands it on its target at once, and a value sent
// with the enabling jumps too, unless jumping on activation is switched off.
TEST(GlideActivation, EnablingTheChainJumpsUnlessSwitchedOff)
{
    for (int bJumpOnActivate : {1, 0})
    {
        StreamRig rig(0, 1);
        CAudioStream& stream = rig.Stream();
        stream.SetSampleRate(44100.0f);
        ASSERT_TRUE(stream.SetDynamicChainCount(1));
        ASSERT_NE(rig.Add<CModule_InertiaV>(mt_inertiaV, ct_dynamic, 1), nullptr);
        ASSERT_NE(rig.Add<CTestCopy>(tm_copy, ct_post, 2), nullptr);
        ASSERT_TRUE(stream.Connect(ct_dynamic, 1, 0, ct_post, 2, 0));
        rig.MapOutput(0, 2);
        stream.Start();
        rig.Post({MakeEvent(0, ct_dynamic, 0, et_setChainEnabled, 0.0f, 1),
                  MakeEvent(0, ct_dynamic, 1, et_setJumpOnActivate, 0.0f, bJumpOnActivate),
                  MakeEvent(0, ct_dynamic, 1, et_setSlewUpTime, 10.0f),
                  MakeEvent(0, ct_dynamic, 1, et_setSlewDownTime, 10.0f)});
        rig.Run(64);
        rig.Post({MakeEvent(0, ct_dynamic, 0, et_setChainEnabled, 0.0f, 0),
                  MakeEvent(0, ct_dynamic, 1, et_setValue, 0.4f)});
        rig.Run(64);
        rig.Post({MakeEvent(0, ct_dynamic, 0, et_setChainEnabled, 0.0f, 1),
                  MakeEvent(0, ct_dynamic, 1, et_setValue, 0.8f)});
        rig.Run(64);
        const std::vector<float>& vOut = rig.Output(0);
        if (bJumpOnActivate)
        {
            EXPECT_EQ(vOut[0], 0.8f);
            EXPECT_EQ(vOut[63], 0.8f);
        }
        else
        {
            // The disabled chain kept its glide paused at 0; it now glides.
            EXPECT_EQ(vOut[0], 0.0f);
            EXPECT_GT(vOut[63], 0.0f);
            EXPECT_LT(vOut[63], 0.8f);
        }
    }
}

// y := (x - y) x lag + y + 1e-8, by block and sample by sample alike.
class SmootherTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(SmootherTest, FollowsTheOnePoleRecursion)
{
    ModuleRig rig(44100.0f);
    ASSERT_NE(rig.Build<CModule_Smoother>(mt_smoother, GetParam(), [](long) { return 1.0f; },
                                          sf_static),
              nullptr);
    std::vector<float> vOut = rig.RunBlocks(2, 300);
    rig.Send(et_setLag, 0.5f);
    const std::vector<float>& vLast = rig.Run(10);
    vOut.insert(vOut.end(), vLast.begin(), vLast.end());
    float y = 0.0f;
    for (int i = 0; i < 610; ++i)
    {
        y = (1.0f - y) * (i < 600 ? 0.075f : 0.5f) + y + 1e-8f;
        ASSERT_EQ(vOut[i], y) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(BlockAndFeedback, SmootherTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PerSample" : "Block";
                         });

// With its input silent the smoother decays until its last output is within
// 4e-5 of zero, then stops at the next sub-block, its state untouched.
TEST(Smoother, StopsOnceSilentAndResumesFromItsState)
{
    ModuleRig rig(44100.0f);
    CModule_Smoother* pSmoother =
        rig.Build<CModule_Smoother>(mt_smoother, false, [](long) { return 1.0f; }, sf_static);
    ASSERT_NE(pSmoother, nullptr);
    rig.Run(256);
    ASSERT_TRUE(rig.Stream().Connect(0, 0, 0, ct_post, ModuleRig::kiModule, 0));
    float fLast = rig.Run(64)[63];
    ASSERT_FALSE(pSmoother->GetOutputPort(0).bZero);
    int cPasses = 1;
    while (fLast > 4e-5f)
    {
        fLast = rig.Run(64)[63];
        ASSERT_LT(++cPasses, 10);
    }
    for (float fOut : rig.Run(64))
        ASSERT_EQ(fOut, 0.0f);
    EXPECT_TRUE(pSmoother->GetOutputPort(0).bZero);
    ASSERT_TRUE(rig.Stream().Connect(ct_post, ModuleRig::kiSignal, 0, ct_post, ModuleRig::kiModule, 0));
    EXPECT_EQ(rig.Run(1)[0], (1.0f - fLast) * 0.075f + fLast + 1e-8f);
}

// Samples the value on every upward crossing of the threshold; a trigger
// that only reaches the threshold does not sample.
class SampleAndHoldTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(SampleAndHoldTest, SamplesOnUpwardCrossings)
{
    struct Case
    {
        std::vector<float> vTrigger;
        std::vector<float> vExpected;
    };
    const Case prgCases[] = {
        {{0.0f, 0.5f, 0.2f, 0.7f}, {0.0f, 11.0f, 11.0f, 13.0f}},
        {{0.0f, 0.3f, 0.3f, 0.31f}, {0.0f, 0.0f, 0.0f, 13.0f}},
        {{0.9f, 0.8f, 0.29f, 0.3f}, {10.0f, 10.0f, 10.0f, 10.0f}},
    };
    for (const Case& c : prgCases)
    {
        ModuleRig rig(44100.0f);
        ASSERT_NE(rig.Build<CModule_SampleAndHold>(mt_sampleAndHold, GetParam(),
                                                   [](long n) { return 10.0f + n; }),
                  nullptr);
        const std::vector<float> vTrigger = c.vTrigger;
        ASSERT_NE(rig.Feed(1, [vTrigger](long n) { return vTrigger[n % 4]; }, sf_dynamic),
                  nullptr);
        rig.Send(et_setValue, 0.3f);
        const std::vector<float>& vOut = rig.Run(4);
        EXPECT_EQ(vOut, c.vExpected) << c.vTrigger[1];
    }
}

INSTANTIATE_TEST_SUITE_P(BlockAndFeedback, SampleAndHoldTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PerSample" : "Block";
                         });

TEST(SampleAndHold, ConstantTriggerHoldsAStaticValue)
{
    ModuleRig rig(44100.0f);
    CModule_SampleAndHold* pHold =
        rig.Build<CModule_SampleAndHold>(mt_sampleAndHold, false, [](long n) { return 5.0f + n; });
    ASSERT_NE(pHold, nullptr);
    CTestSignal* pTrigger = rig.Feed(1, [](long n) { return n == 13 ? 1.0f : 0.0f; }, sf_static);
    ASSERT_NE(pTrigger, nullptr);
    rig.Run(10);
    EXPECT_TRUE(pHold->GetOutputPort(0).bZero) << "nothing held yet";
    pTrigger->m_Flag = sf_dynamic;
    EXPECT_EQ(rig.Run(10)[5], 18.0f);
    pTrigger->m_Flag = sf_static;
    for (float fOut : rig.Run(10))
        ASSERT_EQ(fOut, 18.0f);
    EXPECT_TRUE(pHold->GetOutputPort(0).bStatic);
    EXPECT_FALSE(pHold->GetOutputPort(0).bZero);
}

/*
 * Runs CModule_2Pow and CModule_2Balance2 inside a VeltoRig. When a CTestConstant feeds a module,
 * its output port is static and holds one value. When the host inlet feeds it, the module computes
 * every sample. Outputs are checked against FastSemitonesToRatio and the balance gains, bit for
 * bit wherever exact comparisons are used.
 */
#include "VeltoRig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "Velto/dsp/PowerAndBalance.h"

namespace
{
const int kPowKey = 10041;
const int kBalanceKey = 10075;
} // namespace

TEST(PowModule, StaticInputFillsStaticOutput)
{
    VeltoRig rig(1);
    CModule_2Pow* pPow = rig.Add<CModule_2Pow>(vm_2Pow, ct_pre, kPowKey);
    ASSERT_NE(pPow, nullptr);
    rig.Add<CTestConstant>(tm_constant, ct_pre, 2);
    rig.Stream().Connect(ct_pre, 2, 0, ct_pre, kPowKey, 0);
    rig.Watch(0, kPowKey);
    // This event at sample 0 sets the constant to 12 semitones, which FastSemitonesToRatio maps to
    // 2.0000002.
    rig.Post({MakeEvent(0, ct_pre, 2, et_setValue, 12.0f)});
    rig.Stream().Start();
    rig.Play(300, [](int) { return 0.0f; });
    EXPECT_TRUE(pPow->GetOutputPort(0).bStatic);
    ASSERT_EQ(rig.Heard(0).size(), 300u);
    for (float f : rig.Heard(0))
        ASSERT_EQ(f, 2.0000002f);
}

TEST(PowModule, ChangingInputIsPoweredPerSample)
{
    VeltoRig rig(1);
    CModule_2Pow* pPow = rig.Add<CModule_2Pow>(vm_2Pow, ct_pre, kPowKey);
    rig.Stream().Connect(ct_pre, kInletKey, 0, ct_pre, kPowKey, 0);
    rig.Watch(0, kPowKey);
    rig.Stream().Start();
    // Every eleventh sample an edge the host lets through: denormals, signed
    // zeros, the largest floats and values whose whole steps wrap the
    // exponent.
    static const float kprgfEdges[] = {1e-40f, -1e-40f, -0.0f, 3000.0f, -3000.0f, 1e30f, FLT_MAX, -FLT_MAX};
    const auto semitones = [](int i) {
        // Other samples walk from −12 to 12 semitones in steps of 1, repeating every 25: sample 12
        // gives 0 and sample 24 gives 12, both checked below.
        return i % 11 == 10 ? kprgfEdges[(i / 11) % 8] : static_cast<float>(i % 25) - 12.0f;
    };
    rig.Play(300, semitones);
    EXPECT_FALSE(pPow->GetOutputPort(0).bStatic);
    for (int i = 0; i < 300; ++i)
    {
        const float fExpected = FastSemitonesToRatio(semitones(i));
        // memcmp compares bit patterns, so −0 against +0 counts as a mismatch and a NaN against
        // the same NaN counts as equal, unlike ==.
        ASSERT_EQ(std::memcmp(&rig.Heard(0)[i], &fExpected, sizeof fExpected), 0) << i;
    }
    EXPECT_EQ(rig.Heard(0)[12], 1.0f);
    EXPECT_EQ(rig.Heard(0)[24], 2.0000002f);
}

// Left and right inputs are constants 1 and 2, so the outputs show the gains.
TEST(Balance2Module, GainsFollowStaticAndChangingPositions)
{
    VeltoRig rig(2);
    CModule_2Balance2* pBalance = rig.Add<CModule_2Balance2>(vm_2Balance2, ct_pre, kBalanceKey);
    ASSERT_NE(pBalance, nullptr);
    rig.Add<CTestConstant>(tm_constant, ct_pre, 2);
    rig.Add<CTestConstant>(tm_constant, ct_pre, 3);
    rig.Add<CTestConstant>(tm_constant, ct_pre, 4);
    rig.Stream().Connect(ct_pre, 2, 0, ct_pre, kBalanceKey, 0);
    rig.Stream().Connect(ct_pre, 3, 0, ct_pre, kBalanceKey, 1);
    rig.Stream().Connect(ct_pre, 4, 0, ct_pre, kBalanceKey, 2);
    rig.Watch(0, kBalanceKey, 0);
    rig.Watch(1, kBalanceKey, 1);
    // The position changes at samples 0, 100 and 200, so samples 50, 150 and 250 each fall under a
    // single setting: 0.25, 0.5 and 1.5.
    rig.Post({MakeEvent(0, ct_pre, 2, et_setValue, 1.0f), MakeEvent(0, ct_pre, 3, et_setValue, 2.0f),
              MakeEvent(0, ct_pre, 4, et_setValue, 0.25f), MakeEvent(100, ct_pre, 4, et_setValue, 0.5f),
              MakeEvent(200, ct_pre, 4, et_setValue, 1.5f)});
    rig.Stream().Start();
    rig.Play(300, [](int) { return 0.0f; });
    EXPECT_FLOAT_EQ(rig.Heard(0)[50], 1.25f);
    // The right input is 2, so the right output is twice the right gain.
    EXPECT_FLOAT_EQ(rig.Heard(1)[50], 2.0f * 0.58333335f);
    EXPECT_EQ(rig.Heard(0)[150], 1.0f);
    EXPECT_EQ(rig.Heard(1)[150], 2.0f);
    EXPECT_FLOAT_EQ(rig.Heard(0)[250], -1.6666667f);
    EXPECT_FLOAT_EQ(rig.Heard(1)[250], 2.0f);

    // A position that moves within the block is read at every sample.
    rig.Stream().Connect(ct_pre, kInletKey, 0, ct_pre, kBalanceKey, 2);
    // The heard buffers keep growing, so this block is read at indices 300 to 399.
    rig.Play(100, [](int i) { return i / 99.0f; });
    for (int i = 0; i < 100; ++i)
    {
        const float p = i / 99.0f;
        // The module's product must equal input times gain computed here exactly.
        ASSERT_EQ(rig.Heard(0)[300 + i], 1.0f * BalanceLeftGain(p)) << i;
        ASSERT_EQ(rig.Heard(1)[300 + i], 2.0f * BalanceRightGain(p)) << i;
    }
}

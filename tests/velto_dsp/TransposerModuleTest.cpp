/*
 * Drives a pitch transposer and checks its two outputs: output 0 carries audio to probe 0, and
 * output 1 carries a compensation value to probe 1. The host inlet feeds the transposer's input 0.
 * A test constant module, whose value SetRatio sets by posting a setValue event, feeds input 1 as
 * the ratio. The tests check several things: out-of-range and NaN ratios are clamped, the
 * compensation is a static value unless the ratio changes per sample, the delay follows the host
 * rate, setting the same rate again leaves the buffer alone, a reset event silences the stored
 * record, and a sine comes out at its frequency times the ratio.
 */
#include "VeltoRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const int kVeltoKey = 10049;
const int kRatioKey = 2;

// Host input → transposer → probe 0 (audio) and probe 1 (compensation); the
// ratio comes from a constant module.
struct TransposerRig : VeltoRig
{
    explicit TransposerRig(float fRate = 44100.0f) : VeltoRig(2, fRate)
    {
        pVelto = Add<CModule_Velto>(vm_velto, ct_pre, kVeltoKey);
        Add<CTestConstant>(tm_constant, ct_pre, kRatioKey);
        Stream().Connect(ct_pre, kInletKey, 0, ct_pre, kVeltoKey, 0);
        Stream().Connect(ct_pre, kRatioKey, 0, ct_pre, kVeltoKey, 1);
        Watch(0, kVeltoKey, 0);
        Watch(1, kVeltoKey, 1);
        Stream().Start();
    }
    // iDelta is passed to MakeEvent unchanged as its first field.
    void SetRatio(float fRatio, int iDelta = 0) { Post({MakeEvent(iDelta, ct_pre, kRatioKey, et_setValue, fRatio)}); }

    CModule_Velto* pVelto = nullptr;
};
} // namespace

TEST(VeltoModule, RatioIsClampedAndCompensationIsStatic)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float fRatio, fUsed, fCompensation;
    } cases[] = {{0.25f, 0.5f, 120.0f}, {3.0f, 2.0f, 102.90488f}, {nan, 0.5f, 120.0f},
                 {2.0f, 2.0f, 102.90488f}, {1.0f, 1.0f, 120.0f},  {0.5f, 0.5f, 120.0f}};
    for (const auto& c : cases)
    {
        // A fresh rig for each case, so no earlier ratio carries over.
        TransposerRig rig;
        ASSERT_NE(rig.pVelto, nullptr);
        rig.SetRatio(c.fRatio);
        rig.Play(600, [](int) { return 0.0f; });
        EXPECT_EQ(rig.pVelto->GetTransposer().GetRatio(), c.fUsed) << c.fRatio;
        ASSERT_EQ(rig.Heard(1).size(), 600u);
        for (float f : rig.Heard(1))
            ASSERT_FLOAT_EQ(f, c.fCompensation) << c.fRatio;
        EXPECT_TRUE(rig.pVelto->GetOutputPort(1).bStatic) << c.fRatio;
    }
}

TEST(VeltoModule, ChangingRatioGivesCompensationPerSample)
{
    TransposerRig rig;
    // The ratio follows the host input: the input is the ratio itself here.
    rig.Stream().Connect(ct_pre, kInletKey, 0, ct_pre, kVeltoKey, 1);
    // The ratio steps from 1 to 2 at sample 100, so the compensation must change between samples
    // 99 and 100 rather than at a block edge.
    rig.Play(300, [](int i) { return i < 100 ? 1.0f : 2.0f; });
    ASSERT_EQ(rig.Heard(1).size(), 300u);
    EXPECT_FLOAT_EQ(rig.Heard(1)[99], 120.0f);
    EXPECT_FLOAT_EQ(rig.Heard(1)[100], 102.90488f);
    EXPECT_FALSE(rig.pVelto->GetOutputPort(1).bStatic);
}

// The engine's rate reaches the transposer, whether it is set before the
// module is added or changes later, so every sample comes out 120 ms later
// (up to 99 samples more through voice B) at every host rate.
TEST(VeltoModule, DelayIs120MsAtTheHostRate)
{
    for (float fRate : {44100.0f, 48000.0f, 96000.0f})
        for (bool bRateFirst : {true, false})
        {
            // When bRateFirst is false, the rig is built at 44100 Hz and the rate changes only on
            // the next call.
            TransposerRig rig(bRateFirst ? fRate : 44100.0f);
            rig.SetRatio(1.0f);
            rig.Stream().SetSampleRate(fRate);
            ASSERT_EQ(rig.pVelto->GetTransposer().GetSampleRate(), fRate);

            // Half the buffer is the delay in samples. At 44100 Hz it is 5292, and 1000 × 5292 /
            // 44100 = 120 ms.
            const int nHalf = rig.pVelto->GetTransposer().GetBufferLength() / 2;
            // One impulse every twentieth of a second, which is 2205 samples apart at 44100 Hz,
            // over one second.
            const int nSpacing = static_cast<int>(fRate / 20);
            const int cSamples = static_cast<int>(fRate);
            rig.Play(cSamples, [&](int i) { return i % nSpacing == 0 ? 1.0f : 0.0f; });
            const std::vector<float>& heard = rig.Heard(0);
            ASSERT_EQ(heard.size(), static_cast<size_t>(cSamples));
            int cLoud = 0;
            int iFirst = -1;
            for (int t = 0; t < cSamples; ++t)
            {
                if (heard[t] == 0.0f)
                    continue;
                ++cLoud;
                if (iFirst < 0)
                    iFirst = t;
                // Each nonzero output lies at most 99 samples after an impulse shifted by nHalf.
                ASSERT_LE((t - nHalf) % nSpacing, 99) << "sample " << t << " at " << fRate;
            }
            EXPECT_GT(cLoud, 10) << fRate;
            // Nothing comes out before the first impulse has gone through the delay.
            EXPECT_GE(iFirst, nHalf) << fRate;
            EXPECT_NEAR(1000.0 * nHalf / fRate, 120.0, 0.05) << fRate;
        }
}

TEST(VeltoModule, SameRateDoesNotRestartTheTransposer)
{
    TransposerRig rig(48000.0f);
    rig.SetRatio(1.0f);
    rig.Play(1000, [](int) { return 0.5f; });
    const int iWrite = rig.pVelto->GetTransposer().GetWritePosition();
    // The write position counts samples written, so 1000 samples leave it at 1000.
    EXPECT_EQ(iWrite, 1000);
    rig.pVelto->SetSampleRate(48000.0f);
    EXPECT_EQ(rig.pVelto->GetTransposer().GetWritePosition(), iWrite);
    // A zero rate is ignored and the old rate is kept.
    rig.pVelto->SetSampleRate(0.0f);
    EXPECT_EQ(rig.pVelto->GetTransposer().GetSampleRate(), 48000.0f);
}

TEST(VeltoModule, ResetEventClearsTheRecord)
{
    TransposerRig rig;
    rig.SetRatio(1.0f);
    rig.Play(44100, [](int) { return 0.5f; });
    rig.Post({MakeEvent(0, ct_pre, kVeltoKey, et_reset)});
    rig.Play(5000, [](int) { return 0.5f; });
    const std::vector<float>& heard = rig.Heard(0);
    // At 44100 Hz the 5000 samples after the reset fall within the 5292-sample delay, so every one
    // of them comes from the cleared record and must be 0.
    for (size_t i = 44100; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0.0f) << i;
    EXPECT_FALSE(rig.pVelto->HandleEvent(MakeEvent(0, ct_pre, kVeltoKey, et_setValue, 1.0f)));
}

TEST(VeltoModule, SineComesOutTransposed)
{
    for (float fRatio : {2.0f, 0.5f})
    {
        TransposerRig rig(48000.0f);
        rig.SetRatio(fRatio);
        // One second of 440 Hz at 48 kHz.
        rig.Play(48000, [](int i) { return 0.5f * static_cast<float>(std::sin(6.283185307179586 * 440.0 * i / 48000.0)); });
        // Count upward zero crossings over the last half second.
        const std::vector<float>& heard = rig.Heard(0);
        int cCrossings = 0;
        // The first half second, which includes the 120 ms start-up delay, is skipped. Upward
        // crossings in the remaining 24000 samples, doubled, give the output frequency in Hz, for
        // example about 880 for ratio 2.
        for (size_t i = 24001; i < heard.size(); ++i)
            if (heard[i - 1] < 0.0f && heard[i] >= 0.0f)
                ++cCrossings;
        EXPECT_NEAR(cCrossings * 2.0, 440.0 * fRatio, 440.0 * fRatio * 0.05) << fRatio;
    }
}

/*
 * Checks the routing modules (buffer, copy, mixer, linear crossfade, pan and stereo widener)
 * against reference formulas, and checks that host audio passes through a buffer and a copy. Most
 * tests give CheckKernelTable or CheckKernelCase a module type, a source kind for each input, the
 * output flags expected, any setup events and a formula per instant. The pan's smoothing carries
 * state from sample to sample, so it is checked instead against PanReference through KernelRig,
 * over several pass lengths, as both a block run and a feedback run. Stream tests wire modules
 * across the pre and post chains with StreamRig and compare host outputs bit for bit. The last
 * tests pin down which events each module accepts and the type ids, input counts and output counts
 * it registers under.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "KernelRig.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_Buffer.h"
#include "kab/module/CModule_Copy.h"
#include "kab/module/CModule_LinearCrossfade.h"
#include "kab/module/CModule_Mixer.h"
#include "kab/module/CModule_Pan.h"
#include "kab/module/CModule_WidenStereo.h"
#include "support/ModuleRegistration.h"

// Used in position and width tables; the crossfade and pan formulas treat a NaN position as 0.
static const float kfNaN = std::numeric_limits<float>::quiet_NaN();
// The 1e-8 that the copy's expected output carries on instants marked bTick; the pan reference
// adds the same amount to every smoothing step.
static const float kfGuard = 1e-8f;

// Changing samples exact in binary, so sums do not depend on their order.
static const std::vector<float> kvA = {0.5f, -1.25f, 3.0f, 0.0f, 2.75f, -2.0f, 7.5f};
// Seven and eight values long, so the two cycles line up again only every 56 samples; kvA's cycle
// sums to 10.5.
static const std::vector<float> kvB = {2.0f, 0.25f, -3.0f, 1.0f, 0.0f, -0.5f, 4.0f, 1.5f};

TEST(Copy, FollowsItsInputOnBothPaths)
{
    // Each row pairs the input sources with the flag letters expected on the output.
    const std::vector<KernelCase> vRows = {{{Unconnected()}, "zs"},
                                           {{Silent()}, "zs"},
                                           {{Constant(-2.5f)}, "s"},
                                           {{Changing(kvA)}, "d"},
                                           {{Plain(kvB)}, ""}};
    CheckKernelTable(mt_copy, vRows, {},
                     [](const Instant& in) { return in.bTick ? in[0] + kfGuard : in[0]; },
                     zt_writesValue);
}

// A host signal with every 97th sample odd: negative zero, a denormal, a
// large, an infinite and a not-a-number value.
static float HostSample(long k)
{
    static const float kprgfOdd[] = {-0.0f, 1e-40f, -3.4e38f,
                                     std::numeric_limits<float>::infinity(), kfNaN};
    // Every 97th sample cycles through the odd values: k=0 gives -0, 97 the denormal, 194 -3.4e38,
    // 291 infinity, 388 NaN.
    if (k % 97 == 0)
        return kprgfOdd[(k / 97) % 5];
    // Elsewhere a sine whose amplitude steps through 1 to 7 with k % 7.
    return std::sin(0.01f * static_cast<float>(k)) * static_cast<float>(1 + k % 7);
}

// Host input enters through a buffer module of the pre chain and leaves
// through a copy of the post chain untouched, whatever the pass lengths; only
// samples that are not finite enter as 0.
TEST(HostPassThrough, BufferAndCopyCarryHostSamplesBitExactly)
{
    StreamRig rig(1, 1);
    CAudioStream& stream = rig.Stream();
    ASSERT_TRUE(stream.AddModule(mt_buffer, ct_pre, 1));
    ASSERT_TRUE(stream.AddModule(mt_copy, ct_post, 2));
    ASSERT_TRUE(stream.Connect(ct_pre, 1, 0, ct_post, 2, 0));
    rig.MapInput(0, 1);
    rig.MapOutput(0, 2);
    stream.Start();
    long n = 0;
    // Passes of 300, 1 and 1000 with n carried on, so the signal runs on across passes. Infinity
    // at k=291 falls in the first pass and NaN at k=388 in the third, while the -0 at 0 and the
    // denormal at 97 must come through unchanged.
    for (const int cPass : {300, 1, 1000})
    {
        rig.SetInput(0, cPass, [n](int i) { return HostSample(n + i); });
        rig.Run(cPass);
        std::vector<float> vIn(cPass);
        for (int i = 0; i < cPass; ++i)
            vIn[i] = std::isfinite(HostSample(n + i)) ? HostSample(n + i) : 0.0f;
        ASSERT_EQ(std::memcmp(rig.Output(0).data(), vIn.data(), cPass * sizeof(float)), 0)
            << "pass of " << cPass;
        n += cPass;
    }
    // The buffer module sets no flag, so its consumers compute sample by sample.
    EXPECT_EQ(FlagLetters(stream.GetChain(ct_pre)->FindModule(1)->GetOutputPort(0)), "");
    EXPECT_EQ(FlagLetters(stream.GetChain(ct_post)->FindModule(2)->GetOutputPort(0)), "");
}

TEST(HostPassThrough, DisabledHostInputReadsZerosWithoutTheZeroFlag)
{
    StreamRig rig(1, 1);
    CAudioStream& stream = rig.Stream();
    ASSERT_TRUE(stream.AddModule(mt_buffer, ct_pre, 1));
    ASSERT_TRUE(stream.AddModule(mt_copy, ct_post, 2));
    ASSERT_TRUE(stream.Connect(ct_pre, 1, 0, ct_post, 2, 0));
    rig.MapInput(0, 1);
    rig.MapOutput(0, 2);
    stream.Start();
    // 1+i makes the 64th sample 64, which shows the input arrives before it is disabled.
    rig.SetInput(0, 64, [](int i) { return 1.0f + i; });
    rig.Run(64);
    EXPECT_EQ(rig.Output(0)[63], 64.0f);
    stream.EnableInput(0, false);
    rig.Run(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(rig.Output(0)[i], 0.0f);
    EXPECT_EQ(FlagLetters(stream.GetChain(ct_pre)->FindModule(1)->GetOutputPort(0)), "");
    EXPECT_EQ(FlagLetters(stream.GetChain(ct_post)->FindModule(2)->GetOutputPort(0)), "");
}

// Inputs of the mixer by index; the rest stay unconnected.
static std::vector<Source> MixerInputs(const std::vector<std::pair<int, Source>>& vConnected)
{
    // All kcInputs inputs start unconnected, and the listed indices are then replaced.
    std::vector<Source> vInputs(CModule_Mixer::kcInputs, Unconnected());
    for (const auto& entry : vConnected)
        vInputs[entry.first] = entry.second;
    return vInputs;
}

TEST(Mixer, SumsExactlyTheActiveInputsOnBothPaths)
{
    std::vector<Source> vAllChanging;
    for (int i = 0; i < CModule_Mixer::kcInputs; ++i)
        vAllChanging.push_back(Changing({0.25f * i, -0.5f * i, 1.0f, 0.125f * (i % 5)}));
    std::vector<Source> vAllSilent(CModule_Mixer::kcInputs, Silent());
    const std::vector<KernelCase> vRows = {
        {MixerInputs({}), "zsd"},
        {vAllSilent, "zsd"},
        {MixerInputs({{3, Changing(kvA)}, {17, Changing(kvB)}}), "d"},
        // Static inputs still give a dynamic output.
        {MixerInputs({{3, Constant(1.0f)}, {17, Constant(1.0f)}}), "d"},
        {MixerInputs({{9, Constant(-2.5f)}}), "d"},
        {MixerInputs({{0, Changing(kvA)}, {1, Silent()}, {5, Constant(0.75f)}, {9, Plain(kvB)},
                      {31, Changing(kvB)}}),
         "d"},
        {vAllChanging, "d"},
    };
    // Expected output: the sum over all kcInputs inputs at each instant.
    CheckKernelTable(mt_mixer, vRows, {},
                     [](const Instant& in) {
                         float fSum = 0.0f;
                         for (int i = 0; i < CModule_Mixer::kcInputs; ++i)
                             fSum += in[i];
                         return fSum;
                     },
                     zt_skips);
}

// A mixer fed by its own output reads that input through the cursor the engine
// re-points after the first sample of every feedback run: it accumulates, and
// never reads past its own buffer, also from a sub-block's last sample.
TEST(Mixer, SelfLoopFollowsTheRebindingOfItsFeedbackInput)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    stream.RegisterModule(tm_rigSignal, CreateTestModule<CRigSignal>);
    // The rig signal at key 100 of the pre chain feeds input 5, and the mixer's own output feeds
    // its input 0.
    CRigSignal* pSignal = rig.Add<CRigSignal>(tm_rigSignal, ct_pre, 100);
    pSignal->m_Source = Changing(kvA);
    ASSERT_TRUE(stream.AddModule(mt_mixer, ct_post, 1));
    ASSERT_TRUE(stream.Connect(ct_post, 1, 0, ct_post, 1, 0));
    ASSERT_TRUE(stream.Connect(ct_pre, 100, 0, ct_post, 1, 5));
    rig.MapOutput(0, 1);
    stream.Start();
    // Each output sample is the previous output plus the current kvA value, so the output runs
    // 0.5, -0.75, … and reaches 10.5 after the first cycle of seven.
    float fExpected = 0.0f;
    long n = 0;
    for (const int cPass : {256, 256, 100})
    {
        rig.Run(cPass);
        ASSERT_TRUE(stream.GetChain(ct_post)->FindModule(1)->GetZMode());
        for (int i = 0; i < cPass; ++i, ++n)
        {
            fExpected += kvA[n % kvA.size()];
            ASSERT_EQ(rig.Output(0)[i], fExpected) << "sample " << n;
        }
    }
}

TEST(LinearCrossfade, BlendsOnBothPathsForEveryKindOfPosition)
{
    const std::vector<float> vPosition = {0.2f, -0.9f, 0.7f, kfNaN, 0.0f, 1.5f, -0.5f, 0.25f};
    struct Row
    {
        KernelCase kernelCase;
        float fBias;
    };
    // The bias is added to the position input; rows cover silent, constant and changing sources
    // with positions inside, at and beyond the ends.
    const Row kprgRows[] = {
        {{{Unconnected(), Unconnected(), Unconnected()}, "zs"}, 0.5f},
        {{{Silent(), Silent(), Changing(vPosition)}, "zsd"}, 0.5f},
        // Bias 0.5 with no position: the mean of the two.
        {{{Constant(2.0f), Constant(-1.0f), Unconnected()}, ""}, 0.5f},
        {{{Changing(kvA), Changing(kvB), Unconnected()}, "d"}, 0.5f},
        {{{Changing(kvA), Changing(kvB), Unconnected()}, "d"}, 0.0f},
        // 0.7 + 0.5 clamps to 1: input 1 alone; −0.5 + 0.5: input 0 alone.
        {{{Changing(kvA), Changing(kvB), Constant(0.7f)}, "d"}, 0.5f},
        {{{Changing(kvA), Changing(kvB), Constant(-0.5f)}, "d"}, 0.5f},
        {{{Changing(kvA), Silent(), Constant(0.2f)}, "d"}, 0.5f},
        {{{Silent(), Changing(kvB), Constant(0.2f)}, "d"}, 0.5f},
        {{{Changing(kvA), Changing(kvB), Constant(0.1f)}, "d"}, 0.5f},
        {{{Changing(kvA), Changing(kvB), Changing(vPosition)}, "d"}, 0.5f},
        {{{Constant(2.0f), Constant(-1.0f), Changing(vPosition)}, "d"}, 0.25f},
        {{{Plain(kvA), Plain(kvB), Constant(0.0f)}, ""}, 0.5f},
    };
    for (const Row& row : kprgRows)
    {
        const float fBias = row.fBias;
        // The bias reaches the module as an et_setValue event before the run.
        CheckKernelCase(mt_linearCrossfade, row.kernelCase, {{et_setValue, fBias, 0}},
                        [fBias](const Instant& in) {
                            const float x = in[2] + fBias;
                            // Position plus bias, clamped to [0, 1], with NaN and anything ≤ 0
                            // taken as 0; e.g. 0.1 + 0.5 gives 0.4·a + 0.6·b.
                            const float p = std::isnan(x) || x <= 0.0f ? 0.0f : std::min(x, 1.0f);
                            return (1.0f - p) * in[0] + p * in[1];
                        },
                        zt_skips);
    }
}

// A constant position within 1e-6 of an end copies that side exactly.
TEST(LinearCrossfade, NearlyEndPositionsCopyOneSide)
{
    // Both a block run and a feedback run.
    for (const bool bLoop : {false, true})
    {
        for (const float fPosition : {5e-7f, 0.9999995f})
        {
            // Bias 0, so the position alone decides: 5e-7 lies within 1e-6 of 0 and 0.9999995
            // within 1e-6 of 1.
            KernelRig rig(mt_linearCrossfade, {Changing(kvA), Changing(kvB), Constant(fPosition)}, bLoop);
            rig.Set(et_setValue, 0.0f);
            rig.Run(14);
            const std::vector<float>& vSide = fPosition < 0.5f ? kvA : kvB;
            for (int i = 0; i < 14; ++i)
                ASSERT_EQ(rig.Host()[i], vSide[i % vSide.size()]);
        }
    }
}

// The pan as written down: a one-pole smoothed position with the denormal
// guard; with a constant target it rests, for the rest of a sub-block, once
// within 4e-5 and then uses the target's own gains.
struct PanReference
{
    // The smoothed position starts at 0, hard left, where Left is 1 and Right is 0.
    float fPosition = 0.0f;

    // Quadratic gains: both are 0.75 at q = 0.5, and Left(q) equals Right(1−q).
    static float Left(float q) { return 1.0f - q * q; }
    static float Right(float q) { return 1.0f - (1.0f - q) * (1.0f - q); }
    static float Target(float x)
    {
        return std::isnan(x) || x <= 0.0f ? 0.0f : std::min(x, 1.0f);
    }

    void SubBlock(const Source& signal, const Source& position, float fBias, long iStart,
                  int cCount, std::vector<float>& vLeft, std::vector<float>& vRight)
    {
        // Settling is allowed unless the position source is dynamic or plain; those smooth on
        // every sample.
        const bool bFixed = position.kind != sk_dynamic && position.kind != sk_plain;
        // Reset on each call, so every sub-block starts smoothing again from fPosition even if the
        // previous one had settled.
        bool bSettled = false;
        for (int i = 0; i < cCount; ++i)
        {
            const float x = signal.At(iStart + i);
            const float t = Target(position.At(iStart + i) + fBias);
            float q = t;
            if (!bSettled)
            {
                // A one-pole step of 0.005 plus the 1e-8 guard; from 0 toward 0.5 the first q is
                // 0.0025 + 1e-8.
                fPosition = fPosition + (t - fPosition) * 0.005f + 1e-8f;
                q = fPosition;
                // After settling, the rest of the sub-block uses the target's gains, while
                // fPosition keeps its last smoothed value for the next sub-block.
                bSettled = bFixed && std::fabs(fPosition - t) <= 4e-5f;
                if (bSettled)
                    q = t;
            }
            vLeft.push_back(x * Left(q));
            vRight.push_back(x * Right(q));
        }
    }
};

// Runs a pan by block and in a feedback run over the same passes; both must
// match the reference sample for sample.
static void CheckPan(const Source& signal, const Source& position, float fBias,
                     const std::vector<int>& vPasses, const char* szFlags)
{
    for (const bool bLoop : {false, true})
    {
        SCOPED_TRACE(bLoop ? "feedback run" : "block run");
        // Two outputs; the signal feeds input 0 and the position input 1.
        KernelRig rig(mt_pan, {signal, position}, bLoop, 2);
        rig.Set(et_setValue, fBias);
        PanReference reference;
        long n = 0;
        for (const int cPass : vPasses)
        {
            rig.Run(cPass);
            // Both outputs must carry the same expected flags after every pass, and every sample
            // must match the reference continued from the same state.
            ASSERT_EQ(rig.Flags(0), szFlags);
            ASSERT_EQ(rig.Flags(1), szFlags);
            std::vector<float> vLeft;
            std::vector<float> vRight;
            reference.SubBlock(signal, position, fBias, n, cPass, vLeft, vRight);
            for (int i = 0; i < cPass; ++i)
            {
                ASSERT_TRUE(SameSample(rig.Host(0)[i], vLeft[i])) << "sample " << n + i;
                ASSERT_TRUE(SameSample(rig.Host(1)[i], vRight[i])) << "sample " << n + i;
            }
            n += cPass;
        }
    }
}

TEST(Pan, UnconnectedPositionGlidesFromHardLeftTowardTheCentre)
{
    KernelRig rig(mt_pan, {Constant(1.0f), Unconnected()}, false, 2);
    rig.Run(1);
    // One smoothing step from hard left toward the centre that the default bias aims at.
    const float q = 0.0f + (0.5f - 0.0f) * 0.005f + 1e-8f;
    EXPECT_EQ(rig.Host(0)[0], 1.0f - q * q);
    EXPECT_EQ(rig.Host(1)[0], 1.0f - (1.0f - q) * (1.0f - q));
    // Settling takes about 1,900 samples; afterwards both gains are 0.75.
    CheckPan(Constant(1.0f), Unconnected(), 0.5f, std::vector<int>(10, 256), "");
    // A fresh rig: 1 + 8×256 = 2049 samples, past the ≈1,880 at which 0.5·0.995ⁿ drops to 4e-5.
    // The last pass therefore settles, and its final sample uses the gains of target 0.5 exactly.
    for (int i = 0; i < 8; ++i)
        rig.Run(256);
    EXPECT_EQ(rig.Host(0)[255], 0.75f);
    EXPECT_EQ(rig.Host(1)[255], 0.75f);
}

TEST(Pan, ConstantAndChangingPositionsOnBothPaths)
{
    const std::vector<float> vPosition = {0.2f, -0.9f, 0.7f, kfNaN, 0.0f, 1.5f, -0.5f, 0.25f};
    // 0.4 + 0.5 aims at 0.9; the uneven pass lengths make the smoothing resume across sub-blocks
    // of different sizes.
    CheckPan(Changing(kvA), Constant(0.4f), 0.5f, {37, 19, 256, 256, 256, 256, 256, 256, 256, 5},
             "d");
    CheckPan(Changing(kvA), Changing(vPosition), 0.0f, {37, 19, 200}, "d");
    // -0.3 + 0.5 gives a target of 0.2, and a plain signal leaves both outputs unflagged.
    CheckPan(Plain(kvB), Constant(-0.3f), 0.5f, {100, 256, 256}, "");
}

TEST(Pan, SilentSignalHoldsTheSmoothedPosition)
{
    KernelRig rig(mt_pan, {Silent(), Unconnected()}, false, 2);
    for (int i = 0; i < 4; ++i)
    {
        rig.Run(256);
        ASSERT_EQ(rig.Flags(0), "zs");
        ASSERT_EQ(rig.Flags(1), "zs");
        ASSERT_EQ(rig.Host(0)[0], 0.0f);
    }
    // The source becomes constant 1, and the first sample shows a step from 0 again, so the silent
    // passes did not move the smoothed position.
    rig.Rig().Module<CRigSignal>(ct_pre, 100)->m_Source = Constant(1.0f);
    rig.Run(1);
    const float q = 0.0025f + 1e-8f;
    EXPECT_EQ(rig.Host(0)[0], 1.0f - q * q);
}

TEST(WidenStereo, MidAndSideOnBothPaths)
{
    // Widths include 0, 1, negatives, large values and NaN.
    const std::vector<float> vWidth = {0.0f, 1.0f, 3.0f, -0.5f, kfNaN, 2.0f, -3.0f};
    struct Row
    {
        KernelCase kernelCase;
        float fWidth;
    };
    const Row kprgRows[] = {
        {{{Unconnected(), Unconnected(), Unconnected()}, "zs"}, 1.0f},
        {{{Silent(), Silent(), Changing(vWidth)}, "zs"}, 1.0f},
        // Width 1 passes the pair, width 0 gives both the mid.
        {{{Changing(kvA), Changing(kvB), Unconnected()}, "d"}, 1.0f},
        {{{Changing(kvA), Changing(kvB), Unconnected()}, "d"}, 0.0f},
        {{{Changing(kvA), Changing(kvB), Constant(2.0f)}, "d"}, 1.0f},
        {{{Changing(kvA), Changing(kvB), Changing(vWidth)}, "d"}, 0.0f},
        {{{Constant(1.5f), Constant(-0.5f), Constant(1.0f)}, ""}, 0.0f},
        {{{Changing(kvA), Silent(), Unconnected()}, "d"}, 3.0f},
        {{{Plain(kvA), Plain(kvB), Changing(vWidth)}, ""}, 0.5f},
    };
    for (const Row& row : kprgRows)
    {
        const float fWidth = row.fWidth;
        CheckKernelCase(mt_widenStereo, row.kernelCase, {{et_setValue, fWidth, 0}},
                        [fWidth](const Instant& in) {
                            const float w = in[2] + fWidth;
                            // g is 1/2 up to w = 1 and 1/(w+1) above; e.g. width 3 with a silent
                            // right input gives a on the left and −a/2 on the right.
                            const float g = 1.0f / (w + 1.0f > 2.0f ? w + 1.0f : 2.0f);
                            const float fMid = (in[0] + in[1]) * g;
                            const float fSide = w * g * (in[1] - in[0]);
                            return in.iOutput == 0 ? fMid - fSide : fMid + fSide;
                        },
                        zt_skips, 2);
    }
}

TEST(WidenStereo, WidthOnePassesThePairAndZeroGivesTheMid)
{
    KernelRig rig(mt_widenStereo, {Changing(kvA), Changing(kvB), Unconnected()}, false, 2);
    rig.Set(et_setValue, 1.0f);
    rig.Run(8);
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_EQ(rig.Host(0)[i], kvA[i % kvA.size()]);
        ASSERT_EQ(rig.Host(1)[i], kvB[i % kvB.size()]);
    }
    rig.Set(et_setValue, 0.0f);
    rig.Run(8);
    for (int i = 0; i < 8; ++i)
    {
        // The second run continues the sources after eight samples, hence the 8+i index into each
        // cycle.
        const float fMid = (kvA[(8 + i) % kvA.size()] + kvB[(8 + i) % kvB.size()]) / 2.0f;
        ASSERT_EQ(rig.Host(0)[i], fMid);
        ASSERT_EQ(rig.Host(1)[i], fMid);
    }
}

TEST(RoutingModules, EventsTheyHandleAndEventsTheyRefuse)
{
    struct Row
    {
        int iType;
        bool bTakesValue;
    };
    // Only the crossfade, pan and widener take et_setValue, which sets their bias or width; every
    // module refuses the other event types listed.
    const Row kprgRows[] = {{mt_buffer, false},   {mt_copy, false}, {mt_mixer, false},
                            {mt_linearCrossfade, true}, {mt_pan, true},   {mt_widenStereo, true}};
    const int kprgTypes[] = {et_setValue, et_setUpperBound, et_setGate, et_setSize, 10001};
    for (const Row& row : kprgRows)
    {
        KernelRig rig(row.iType, {});
        for (const int etType : kprgTypes)
            EXPECT_EQ(rig.Module().HandleEvent(MakeEvent(0, ct_post, 1, etType, 0.3f)),
                      row.bTakesValue && etType == et_setValue)
                << "type " << row.iType << ", event " << etType;
    }
}

TEST(RoutingModules, RegisteredUnderTheirTypeIds)
{
    // Each entry gives type id, class, input count and output count: 32 inputs for the mixer, and
    // two outputs for the pan and widener.
    ExpectRegisteredUnderTheirTypeIds({
        {mt_buffer, typeid(CModule_Buffer), 0, 1},
        {mt_copy, typeid(CModule_Copy), 1, 1},
        {mt_mixer, typeid(CModule_Mixer), 32, 1},
        {mt_linearCrossfade, typeid(CModule_LinearCrossfade), 3, 1},
        {mt_pan, typeid(CModule_Pan), 2, 2},
        {mt_widenStereo, typeid(CModule_WidenStereo), 3, 2},
    });
}

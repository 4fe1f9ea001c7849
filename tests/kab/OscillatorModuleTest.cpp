/*
 * Checks the oscillator shape functions on their own, then the oscillator and LFO modules built on
 * them inside a ModuleRig. The module tests feed a phase on input 0, and an increment or width on
 * inputs 1 and 2, run the rig, and compare every output sample exactly with the shape function
 * given the values the module should have read. The LFO tests set a shape by event and trace its
 * smoothing sample by sample. They also check the static and zero flags of the LFO's output port.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SignalSources.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_LFO.h"
#include "kab/module/OscillatorShapes.h"

// Kept in double so that the reference std::sin is computed more precisely than the float shape it
// checks.
static const double kdTwoPi = 6.283185307179586;

TEST(OscillatorShapes, SawBendsWithinOneIncrementOfTheWrap)
{
    struct Case
    {
        float fPhase;
        float fIncrement;
        float fExpected;
    };
    // Away from the wrap the saw is 2 x phase - 1, so 0.25 gives -0.5. Within one increment of the
    // wrap it bends towards 0: 0.995 gives 0.74 instead of 0.99. With an increment of 0 nothing
    // bends, so phase 0 gives -1 and 0.999999 gives 0.999998.
    const Case prgCases[] = {
        {0.0f, 0.01f, 0.0f},     {0.0f, 0.0f, -1.0f},    {0.5f, 0.01f, 0.0f},
        {0.5f, 0.49f, 0.0f},     {0.25f, 0.01f, -0.5f},  {0.995f, 0.01f, 0.74f},
        {0.005f, 0.01f, -0.74f}, {0.999999f, 0.0f, 0.999998f},
    };
    for (const Case& c : prgCases)
        EXPECT_NEAR(SawShape(c.fPhase, c.fIncrement), c.fExpected, 1e-5f)
            << c.fPhase << " " << c.fIncrement;
}

TEST(OscillatorShapes, TriangleAndPulseLevels)
{
    EXPECT_EQ(TriangleShape(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(TriangleShape(0.25f, 0.0f), 1.0f);
    EXPECT_EQ(TriangleShape(0.75f, 0.0f), -1.0f);
    EXPECT_NEAR(TriangleShape(0.5f, 0.001f), 0.0f, 1e-6f);
    // Within one increment of the corner it bends below +1.
    EXPECT_NEAR(TriangleShape(0.25f, 0.01f), 0.98f, 1e-6f);
    EXPECT_NEAR(TriangleShape(0.75f, 0.01f), -0.98f, 1e-6f);

    // A negative width is taken as width + 1, so -0.75 gives the same levels as 0.25: low -0.5 at
    // phase 0.1 and high 1.5 at phase 0.95. Width 0.5 gives -1 and +1.
    for (float fWidth : {0.25f, 0.5f, -0.75f})
    {
        const float fLow = -2.0f * (fWidth < 0.0f ? fWidth + 1.0f : fWidth);
        EXPECT_NEAR(PulseShape(0.1f, 0.001f, fWidth), fLow, 1e-5f) << fWidth;
        EXPECT_NEAR(PulseShape(0.95f, 0.001f, fWidth), 2.0f + fLow, 1e-5f) << fWidth;
    }
}

TEST(OscillatorShapes, SineFollowsTheSineAndEndsOnAnyPhase)
{
    for (int i = 0; i < 1000; ++i)
    {
        const float x = i / 1000.0f;
        ASSERT_NEAR(SineShape(x), std::sin(kdTwoPi * x), 2e-5) << x;
    }
    // Whole cycles are removed at once: a huge phase ends, an infinite one
    // gives no number instead of looping for ever.
    EXPECT_NEAR(SineShape(1e30f), 0.0f, 2e-5);
    // Removing the three whole cycles from 3.25 leaves 0.25, a quarter cycle, where the sine peaks
    // at 1.
    EXPECT_NEAR(SineShape(3.25f), 1.0f, 2e-5);
    EXPECT_TRUE(std::isnan(SineShape(std::numeric_limits<float>::infinity())));
}

// Every oscillator module writes its shape of the phase on input 0 with the
// increment (and width) of its other inputs, constant or per sample, by block
// and sample by sample alike.
struct OscillatorCase
{
    // A module type, whether its increment and width inputs are fed as constant or per-sample
    // signals, and whether the rig runs it sample by sample inside a feedback loop.
    int iType;
    SignalFlag incrementFlag;
    SignalFlag widthFlag;
    bool bFeedback;
};

class OscillatorModuleTest : public ::testing::TestWithParam<OscillatorCase>
{
};

static float Phase(long n)
{
    // Visits the 1000 phases in a scrambled order, so neighbouring samples are far apart: n = 30
    // gives 1110 % 1000 = 110, so 0.11.
    return static_cast<float>((n * 37) % 1000) / 1000.0f;
}

static float Increment(long n)
{
    // Seven increments from 0.002 to 0.0026 that change every sample, so a value read once per
    // sub-block can be told apart from a per-sample read.
    return 0.002f + 0.0001f * static_cast<float>(n % 7);
}

static float Width(long n)
{
    // Widths from 0.1 to 0.14, repeating every five samples.
    return 0.1f + 0.01f * static_cast<float>(n % 5);
}

TEST_P(OscillatorModuleTest, WritesItsShapeOfThePhase)
{
    const OscillatorCase& c = GetParam();
    ModuleRig rig(44100.0f);
    ASSERT_NE(rig.Build<CModule>(c.iType, c.bFeedback, Phase, sf_dynamic), nullptr);
    const bool bStaticWidth = c.widthFlag == sf_static;
    // The pulse reads a constant increment once only when its width is
    // constant too.
    const bool bStaticIncrement =
        c.incrementFlag == sf_static && (c.iType != mt_phOscillatorReakPulse || bStaticWidth);
    if (c.iType != mt_phOscillatorReakSine)
    {
        ASSERT_NE(rig.Feed(1, Increment, c.incrementFlag), nullptr);
    }
    if (c.iType == mt_phOscillatorReakPulse)
    {
        ASSERT_NE(rig.Feed(2, Width, c.widthFlag), nullptr);
    }
    // Two blocks of 300 samples give 600 outputs. The rig splits each block into sub-blocks of 256
    // and 44.
    const std::vector<float> vOut = rig.RunBlocks(2, 300);
    for (long n = 0; n < 600; ++n)
    {
        // A static input is read at the start of each sub-block of 256 or 44.
        const long iBlockStart = n < 256 ? 0 : n < 300 ? 256 : n < 556 ? 300 : 556;
        // In a feedback loop every input is read per sample. Otherwise a static input keeps its
        // sub-block's first value: sample 270 uses Increment(256) = 0.002 + 0.0001 x (256 % 7 = 4)
        // = 0.0024.
        const float i = c.bFeedback || !bStaticIncrement ? Increment(n) : Increment(iBlockStart);
        const float w = c.bFeedback || !bStaticWidth ? Width(n) : Width(iBlockStart);
        float fExpected = 0.0f;
        switch (c.iType)
        {
        case mt_phOscillatorReakSaw:
            fExpected = SawShape(Phase(n), i);
            break;
        case mt_phOscillatorReakSine:
            fExpected = SineShape(Phase(n));
            break;
        case mt_phOscillatorReakTri:
            fExpected = TriangleShape(Phase(n), i);
            break;
        default:
            fExpected = PulseShape(Phase(n), i, w);
            break;
        }
        // Exact equality: the module must compute the very float the shape function returns, not
        // merely a close one.
        ASSERT_EQ(vOut[n], fExpected) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Oscillators, OscillatorModuleTest,
    ::testing::Values(OscillatorCase{mt_phOscillatorReakSaw, sf_static, sf_static, false},
                      OscillatorCase{mt_phOscillatorReakSaw, sf_dynamic, sf_static, false},
                      OscillatorCase{mt_phOscillatorReakSaw, sf_static, sf_static, true},
                      OscillatorCase{mt_phOscillatorReakSine, sf_static, sf_static, false},
                      OscillatorCase{mt_phOscillatorReakSine, sf_static, sf_static, true},
                      OscillatorCase{mt_phOscillatorReakTri, sf_static, sf_static, false},
                      OscillatorCase{mt_phOscillatorReakTri, sf_dynamic, sf_static, false},
                      OscillatorCase{mt_phOscillatorReakTri, sf_dynamic, sf_static, true},
                      OscillatorCase{mt_phOscillatorReakPulse, sf_static, sf_static, false},
                      OscillatorCase{mt_phOscillatorReakPulse, sf_dynamic, sf_static, false},
                      OscillatorCase{mt_phOscillatorReakPulse, sf_static, sf_dynamic, false},
                      OscillatorCase{mt_phOscillatorReakPulse, sf_dynamic, sf_dynamic, true}));

// Each LFO shape at a few phases, starting from a last output of 0: the ramp
// and the square are smoothed towards their raw value, the sine and the
// triangle are exact.
TEST(LFO, ShapesFromThePhase)
{
    struct Case
    {
        int iShape;
        std::vector<float> vPhases;
        std::vector<float> vExpected;
    };
    // The ramp is 2 x phase - 1, moved a quarter of the way each sample: 0 + (1 - 0) x 0.25 =
    // 0.25, then 0.25 + 0.75 x 0.25 = 0.4375. The square is -1 below phase 0.5 and +1 from it,
    // moved by 0.2: -0.2, then -0.2 + (-0.8) x 0.2 = -0.36. A shape of -1 sends no event, leaving
    // the module's default.
    const Case prgCases[] = {
        {-1, {0.0f, 0.25f, 0.5f, 0.75f}, {-1.0f, 0.0f, 1.0f, 0.0f}},
        {CModule_LFO::ls_triangle, {0.0f, 0.25f, 0.5f, 0.75f}, {-1.0f, 0.0f, 1.0f, 0.0f}},
        {CModule_LFO::ls_sine, {0.0f, 0.25f, 0.5f, 0.75f}, {0.0f, 1.0f, 0.0f, -1.0f}},
        {CModule_LFO::ls_ramp, {1.0f, 1.0f, 0.0f, 0.5f}, {0.25f, 0.4375f, 0.078125f, 0.05859375f}},
        {CModule_LFO::ls_square, {0.0f, 0.0f, 0.5f, 0.9f}, {-0.2f, -0.36f, -0.088f, 0.1296f}},
        // A value that names no shape keeps the triangle.
        {9, {0.0f, 0.25f, 0.5f, 0.75f}, {-1.0f, 0.0f, 1.0f, 0.0f}},
    };
    for (bool bFeedback : {false, true})
    {
        for (const Case& c : prgCases)
        {
            ModuleRig rig(44100.0f);
            const std::vector<float> vPhases = c.vPhases;
            CModule_LFO* pLFO = rig.Build<CModule_LFO>(
                mt_lfo, bFeedback, [vPhases](long n) { return vPhases[n % 4]; });
            ASSERT_NE(pLFO, nullptr);
            if (c.iShape >= 0)
            {
                CEvent event = MakeEvent(0, ct_post, ModuleRig::kiModule, et_setLFOShape, 0.0f,
                                         c.iShape);
                EXPECT_TRUE(pLFO->HandleEvent(event));
            }
            const std::vector<float>& vOut = rig.Run(4);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(vOut[i], c.vExpected[i], 1e-6f)
                    << "shape " << c.iShape << " sample " << i << (bFeedback ? " per sample" : "");
        }
    }
}

TEST(LFO, OutputFlagsFollowThePhaseInput)
{
    ModuleRig rig(44100.0f);
    CModule_LFO* pLFO =
        rig.Build<CModule_LFO>(mt_lfo, false, [](long) { return 0.25f; }, sf_static);
    ASSERT_NE(pLFO, nullptr);
    // A constant phase of 0.25 puts the triangle at 0, which must still be flagged static but not
    // zero.
    EXPECT_EQ(rig.Run(10)[9], 0.0f);
    EXPECT_TRUE(pLFO->GetOutputPort(0).bStatic);
    EXPECT_FALSE(pLFO->GetOutputPort(0).bZero);
    // Unconnected: flagged zero, and the host reads silence whatever the
    // triangle of phase 0 (-1) would be.
    ASSERT_TRUE(rig.Stream().Connect(0, 0, 0, ct_post, ModuleRig::kiModule, 0));
    for (float fOut : rig.Run(10))
        ASSERT_EQ(fOut, 0.0f);
    EXPECT_TRUE(pLFO->GetOutputPort(0).bZero);
}

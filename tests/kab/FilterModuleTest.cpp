#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SignalSources.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_DLFilter.h"
#include "kab/module/CModule_GenFilter.h"
#include "kab/module/DLFilterTables.h"
#include "kab/module/SlewLimiter.h"
#include "kab/voice/CTuner.h"

static const double kdTwoPi = 6.283185307179586;

static float At(const DLFilterTable& table, int i, int j)
{
    return table[i + kcDLFilterTableSide * j];
}

TEST(DLFilterTables, TunedRowsStandAtTheirGridPoints)
{
    struct Row
    {
        const DLFilterTable* pTable;
        int j;
        std::vector<float> vValues;
    };
    const Row prgRows[] = {
        {&DLFilterTableG1, 0, {0.0f, 0.62399f, 1.06477f, 1.49471f}},
        {&DLFilterTableG1, 10, {0.0f, 0.74458f, 1.29208f, 1.51529f}},
        {&DLFilterTableC1, 0, {2.10723f, 1.42599f, 0.95793f, 0.51180f}},
        {&DLFilterTableC1, 10, {1.95906f, 1.23911f, 0.70269f, 0.48225f}},
        {&DLFilterTableG2, 0, {0.0f, 0.06628f, 0.12543f, 0.17898f, 0.22806f, 0.27351f, 0.31597f,
                               0.35594f, 0.39381f, 0.42993f, 0.46457f}},
        {&DLFilterTableG2, 5, {0.0f, 0.23504f, 0.45750f, 0.66660f, 0.86224f, 1.04460f, 1.21395f,
                               1.37044f, 1.51397f, 1.64399f, 1.75947f}},
        {&DLFilterTableG2, 10, {0.0f, 0.31242f, 0.61710f, 0.90657f, 1.17376f, 1.41216f, 1.61593f,
                                1.78009f, 1.90061f, 1.90163f, 1.90163f}},
        {&DLFilterTableC2, 0, {3.72695f, 3.50913f, 3.31597f, 3.14797f, 2.99968f, 2.86713f,
                               2.74736f, 2.63811f, 2.53763f, 2.44451f, 2.35764f}},
        {&DLFilterTableC2, 5, {0.37716f, 0.36611f, 0.35109f, 0.33253f, 0.31089f, 0.28650f,
                               0.25955f, 0.23016f, 0.19835f, 0.16408f, 0.12732f}},
        {&DLFilterTableC2, 10, {0.20172f, 0.00170f, 0.00163f, 0.00153f, 0.00139f, 0.00122f,
                                0.00101f, 0.00078f, 0.00053f, 0.00053f, 0.00053f}},
    };
    for (const Row& row : prgRows)
        for (int i = 0; i < kcDLFilterTableSide; ++i)
        {
            // G1 and C1 hold their value from i = 3 on.
            const float fExpected = row.vValues[i < static_cast<int>(row.vValues.size()) ? i : 3];
            ASSERT_EQ(At(*row.pTable, i, row.j), fExpected) << "row " << row.j << " column " << i;
        }
}

// The rows between the tuned ones lie on straight lines between them, so G2
// rises and C2 falls with frequency and with resonance, and G1 and C1 keep
// equal entries from i = 3 on in every row.
TEST(DLFilterTables, FilledRowsAreLinearAndMonotonic)
{
    EXPECT_FLOAT_EQ(At(DLFilterTableG1, 1, 5), (0.62399f + 0.74458f) / 2.0f);
    EXPECT_FLOAT_EQ(At(DLFilterTableC2, 4, 7), 0.31089f + 0.4f * (0.00139f - 0.31089f));
    for (int j = 0; j < kcDLFilterTableSide; ++j)
        for (int i = 0; i < kcDLFilterTableSide; ++i)
        {
            if (i > 0)
            {
                ASSERT_GE(At(DLFilterTableG2, i, j), At(DLFilterTableG2, i - 1, j)) << i << "," << j;
                ASSERT_LE(At(DLFilterTableC2, i, j), At(DLFilterTableC2, i - 1, j)) << i << "," << j;
            }
            if (j > 0)
            {
                ASSERT_GE(At(DLFilterTableG2, i, j), At(DLFilterTableG2, i, j - 1)) << i << "," << j;
                ASSERT_LE(At(DLFilterTableC2, i, j), At(DLFilterTableC2, i, j - 1)) << i << "," << j;
                ASSERT_GE(At(DLFilterTableG1, i, j), At(DLFilterTableG1, i, j - 1)) << i << "," << j;
                ASSERT_LE(At(DLFilterTableC1, i, j), At(DLFilterTableC1, i, j - 1)) << i << "," << j;
            }
            if (i > 3)
            {
                ASSERT_EQ(At(DLFilterTableG1, i, j), At(DLFilterTableG1, 3, j));
                ASSERT_EQ(At(DLFilterTableC1, i, j), At(DLFilterTableC1, 3, j));
            }
        }
}

TEST(SlewLimiter, StepsByTheMaximumProportionallyOrLands)
{
    struct Case
    {
        float fCurrent;
        float fTarget;
        float fExpected;
    };
    const Case prgCases[] = {
        {0.0f, 0.005f, 0.005f + 1e-8f},         // within a step: lands
        {0.0f, 0.5f, 0.0085f + 1e-8f},          // less than 1 away: one step
        {0.0f, -0.5f, -0.0085f + 1e-8f},
        {1.0f, 3.0f, 1.0f + 0.0085f * 2.0f},    // 1 or more away: m x distance
        {0.25f, 0.25f, 0.25f + 1e-8f},
        {0.25f, std::numeric_limits<float>::quiet_NaN(), 0.25f},
        {0.25f, std::numeric_limits<float>::infinity(), 0.25f},
    };
    for (const Case& c : prgCases)
    {
        SlewLimiter limiter;
        limiter.fCurrent = c.fCurrent;
        const float fResult = SlewTowards(limiter, c.fTarget);
        EXPECT_FLOAT_EQ(fResult, c.fExpected) << c.fTarget;
        EXPECT_EQ(limiter.fCurrent, fResult);
    }
}

static float Sine(float fHz, long n)
{
    return static_cast<float>(std::sin(kdTwoPi * fHz * n / 44100.0));
}

// Amplitude of the output after the filter settled.
static float Amplitude(const std::vector<float>& vOut)
{
    double dSum = 0.0;
    const size_t iStart = vOut.size() / 2;
    for (size_t i = iStart; i < vOut.size(); ++i)
        dSum += static_cast<double>(vOut[i]) * vOut[i];
    return static_cast<float>(std::sqrt(2.0 * dSum / static_cast<double>(vOut.size() - iStart)));
}

// A filter of type iType with its signal on input 0 and constant (or
// per-sample) controls; bFeedback runs it inside a loop.
template <class T>
static T* BuildFilter(ModuleRig& rig, int iType, bool bFeedback, std::function<float(long)> fnInput,
                      std::function<float(long)> fnCutoff, std::function<float(long)> fnResonance,
                      SignalFlag controlFlag = sf_static)
{
    T* pFilter = rig.Build<T>(iType, bFeedback, std::move(fnInput));
    if (pFilter == nullptr || rig.Feed(1, std::move(fnCutoff), controlFlag) == nullptr ||
        rig.Feed(2, std::move(fnResonance), controlFlag) == nullptr)
        return nullptr;
    return pFilter;
}

static std::function<float(long)> Constant(float fValue)
{
    return [fValue](long) { return fValue; };
}

// Low-pass, high-pass and band-pass of the two-section filter, with the cutoff
// at pitch 0 (659 Hz): each passes its band and stops the others.
TEST(DLFilter, ModesPassTheirBands)
{
    struct Case
    {
        int iMode;
        float fPassHz;
        float fStopHz;
    };
    const Case prgCases[] = {
        {CModule_DLFilter::fm_lowPass, 50.0f, 3000.0f},
        {CModule_DLFilter::fm_highPass, 10000.0f, 50.0f},
        {CModule_DLFilter::fm_bandPass, 1000.0f, 50.0f},
        {CModule_DLFilter::fm_bandPass, 1000.0f, 10000.0f},
    };
    for (bool bFeedback : {false, true})
    {
        for (const Case& c : prgCases)
        {
            float prgfAmplitudes[2];
            for (int k = 0; k < 2; ++k)
            {
                const float fHz = k == 0 ? c.fPassHz : c.fStopHz;
                ModuleRig rig(44100.0f);
                ASSERT_NE(BuildFilter<CModule_DLFilter>(
                              rig, mt_dlFilter, bFeedback, [fHz](long n) { return Sine(fHz, n); },
                              Constant(0.0f), Constant(0.5f)),
                          nullptr);
                rig.Send(et_setFilterType, 0.0f, c.iMode);
                prgfAmplitudes[k] = Amplitude(rig.RunBlocks(40, 256));
            }
            EXPECT_GT(prgfAmplitudes[0], 10.0f * prgfAmplitudes[1])
                << "mode " << c.iMode << (bFeedback ? " per sample" : "");
        }
    }
}

// The output gain 0.24 / (k q + 1), k = 4 in low-pass and 2 otherwise, with
// the resonance q held to [0.00001, 0.98].
TEST(DLFilter, GainFollowsModeAndResonance)
{
    struct Case
    {
        int iMode;
        float fResonance;
        float fGain;
    };
    const Case prgCases[] = {
        {CModule_DLFilter::fm_lowPass, 0.0f, 0.24f / 1.00004f},
        {CModule_DLFilter::fm_lowPass, -3.0f, 0.24f / 1.00004f},
        {CModule_DLFilter::fm_lowPass, 0.98f, 0.24f / 4.92f},
        {CModule_DLFilter::fm_lowPass, 1.5f, 0.24f / 4.92f},
        {CModule_DLFilter::fm_highPass, 0.98f, 0.24f / 2.96f},
        {CModule_DLFilter::fm_bandPass, 2.0f, 0.24f / 2.96f},
        {7, 0.5f, 0.24f / 2.0f},
    };
    for (const Case& c : prgCases)
    {
        ModuleRig rig(44100.0f);
        CModule_DLFilter* pFilter = BuildFilter<CModule_DLFilter>(
            rig, mt_dlFilter, false, Constant(0.0f), Constant(0.0f), Constant(c.fResonance));
        ASSERT_NE(pFilter, nullptr);
        rig.Send(et_setFilterType, 0.0f, c.iMode);
        rig.Run(1);
        EXPECT_FLOAT_EQ(pFilter->GetGain(), c.fGain) << c.iMode << " " << c.fResonance;
    }
}

// A cutoff far below 0.00004 of Nyquist and no resonance still compute the
// coefficients on first use, so the filter is not left silent; a cutoff at or
// beyond Nyquist reads the table's last column and nothing past it.
TEST(DLFilter, ExtremeCutoffsComputeAndStayInTheTable)
{
    for (float fPitch : {-3.0f, 1.0f, 40.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        ModuleRig rig(44100.0f);
        CModule_DLFilter* pFilter = BuildFilter<CModule_DLFilter>(
            rig, mt_dlFilter, false, [](long n) { return Sine(100.0f, n); }, Constant(fPitch),
            Constant(0.0f));
        ASSERT_NE(pFilter, nullptr);
        for (float fOut : rig.RunBlocks(4, 256))
            ASSERT_TRUE(std::isfinite(fOut)) << fPitch;
        EXPECT_FLOAT_EQ(pFilter->GetGain(), 0.24f / 1.00004f) << fPitch;
    }
}

// Switching from low-pass to band-pass between two sub-blocks changes the
// taps at once but keeps the state; with steady controls the low-pass gain
// stays until a control moves.
TEST(DLFilter, ModeChangeSwitchesTapsAndKeepsGain)
{
    ModuleRig rig(44100.0f);
    CModule_DLFilter* pFilter =
        BuildFilter<CModule_DLFilter>(rig, mt_dlFilter, false, [](long n) { return Sine(3000.0f, n); },
                                      Constant(0.0f), Constant(0.5f));
    ASSERT_NE(pFilter, nullptr);
    rig.RunBlocks(20, 256);
    const float fLowPassGain = pFilter->GetGain();
    EXPECT_FLOAT_EQ(fLowPassGain, 0.24f / 3.0f);
    const float fLowPassAmplitude = Amplitude(rig.RunBlocks(20, 256));
    rig.Send(et_setFilterType, 0.0f, CModule_DLFilter::fm_bandPass);
    const float fBandPassAmplitude = Amplitude(rig.RunBlocks(20, 256));
    EXPECT_EQ(pFilter->GetGain(), fLowPassGain);
    EXPECT_GT(fBandPassAmplitude, 5.0f * fLowPassAmplitude);
}

// A state that became NaN (here from a NaN input sample) is cleared at the
// next engine pass; reset and enabling clear it too.
TEST(DLFilter, RunawayStateIsClearedAtTheNextPass)
{
    ModuleRig rig(44100.0f);
    ASSERT_NE(BuildFilter<CModule_DLFilter>(
                  rig, mt_dlFilter, false,
                  [](long n) { return n == 5 ? std::numeric_limits<float>::quiet_NaN() : 1.0f; },
                  Constant(0.0f), Constant(0.5f)),
              nullptr);
    const std::vector<float>& vFirst = rig.Run(64);
    EXPECT_TRUE(std::isnan(vFirst[63]));
    for (float fOut : rig.Run(64))
        ASSERT_TRUE(std::isfinite(fOut));
}

TEST(DLFilter, ResetAndActivationClearTheState)
{
    for (int iClear : {0, 1})
    {
        ModuleRig rig(44100.0f);
        CModule_DLFilter* pFilter = BuildFilter<CModule_DLFilter>(
            rig, mt_dlFilter, false, [](long n) { return n < 512 ? 1.0f : 0.0f; },
            Constant(0.0f), Constant(0.5f));
        ASSERT_NE(pFilter, nullptr);
        EXPECT_GT(std::fabs(rig.RunBlocks(2, 256)[511]), 0.01f);
        if (iClear == 0)
            rig.Send(et_reset, 0.0f);
        else
            pFilter->ActivityChanged(ar_chainEnabled);
        // With a silent input and a cleared state only the +1e-8 offsets move
        // the filter.
        for (float fOut : rig.Run(64))
            ASSERT_LT(std::fabs(fOut), 1e-6f) << iClear;
    }
}

// With a control that changes within the sub-block the coefficients follow
// it every sample through the slew limiter, by block and sample by sample
// alike.
TEST(Filters, PerSampleControlsGiveTheSameOutputByBlockAndInALoop)
{
    for (int iType : {mt_dlFilter, mt_genFilter})
    {
        for (int iFilterType : {0, 1, 2})
        {
            std::vector<float> prgvOut[2];
            for (bool bFeedback : {false, true})
            {
                ModuleRig rig(44100.0f);
                ASSERT_NE(BuildFilter<CModule>(
                              rig, iType, bFeedback, [](long n) { return Sine(440.0f, n) + 0.3f; },
                              [](long n) { return 0.3f * std::sin(n * 0.01f); },
                              [](long n) { return 0.5f + 0.4f * std::sin(n * 0.003f); }, sf_dynamic),
                          nullptr);
                rig.Send(et_setFilterType, 0.0f, iFilterType);
                prgvOut[bFeedback] = rig.RunBlocks(6, 300);
            }
            for (size_t n = 0; n < prgvOut[0].size(); ++n)
                ASSERT_EQ(prgvOut[0][n], prgvOut[1][n]) << iType << "/" << iFilterType << " " << n;
        }
    }
}

// The expected one-pole low-pass coefficient a0 = w / (2 sr + w) for a pitch.
static float LowPassA0(CTuner& tuner, float fPitch, float fRate)
{
    const float fOmega = 6.2831855f * std::fmin(tuner.PitchToFrequency(fPitch), fRate / 2.0f);
    return fOmega * (1.0f / (2.0f * fRate + fOmega));
}

// A constant cutoff in a feedback run moves the limiter one step at the first
// tick of every sub-block, while by block it is taken at once.
TEST(GenFilter, ConstantCutoffInALoopSlewsOneStepPerSubBlock)
{
    for (bool bFeedback : {false, true})
    {
        ModuleRig rig(44100.0f);
        CModule_GenFilter* pFilter = BuildFilter<CModule_GenFilter>(
            rig, mt_genFilter, bFeedback, Constant(1.0f), Constant(0.1f), Constant(0.0f));
        ASSERT_NE(pFilter, nullptr);
        CTuner& tuner = *rig.Stream().GetTuner();
        float fPitch = 0.0f;
        for (int k = 1; k <= 14; ++k)
        {
            rig.Run(32);
            if (bFeedback)
                fPitch = std::fmin(fPitch + 0.0085f, 0.1f);
            else
                fPitch = 0.1f;
            EXPECT_NEAR(pFilter->GetA0(), LowPassA0(tuner, fPitch, 44100.0f), 2e-6f)
                << (bFeedback ? "per sample, " : "block, ") << k << " sub-blocks";
        }
    }
}

// Countdown updates (the cutoff carries no flag): at 44.1 kHz the interval is
// 17, updates fall on samples 0, 18, 36, 54 and read the cutoff at 0, 17, 34,
// 51 by block; in a loop the cursor moves every tick, so the update at 18
// reads sample 18.
TEST(GenFilter, CountdownUpdatesFallOnTheControlInterval)
{
    struct Case
    {
        bool bFeedback;
        int iSwitch;
        int iFirstUpdate;
    };
    const Case prgCases[] = {
        {false, 17, 18}, {false, 18, 36}, {false, 34, 36}, {false, 35, 54},
        {true, 18, 18},  {true, 19, 36},
    };
    for (const Case& c : prgCases)
    {
        ModuleRig rig(44100.0f);
        const int iSwitch = c.iSwitch;
        ASSERT_NE(BuildFilter<CModule_GenFilter>(
                      rig, mt_genFilter, c.bFeedback, Constant(1.0f),
                      [iSwitch](long n) { return n < iSwitch ? -2.0f : 0.8f; }, Constant(0.0f),
                      sf_unflagged),
                  nullptr);
        ASSERT_EQ(rig.Stream().GetControlInterval(), 17);
        const std::vector<float>& vOut = rig.Run(100);
        for (int n = 0; n < c.iFirstUpdate; ++n)
            ASSERT_LT(vOut[n], 0.1f) << c.iSwitch << " sample " << n;
        EXPECT_GT(vOut[c.iFirstUpdate], 0.5f) << c.iSwitch;
    }
}

TEST(GenFilter, OnePoleCoefficientsAtNyquistAndForEveryOtherType)
{
    const float fPi = 3.14159265f;
    struct Case
    {
        int iType;
        float fA0;
        float fA1;
    };
    const Case prgCases[] = {
        {0, fPi / (2.0f + fPi), fPi / (2.0f + fPi)},
        {1, 2.0f / (2.0f + fPi), -2.0f / (2.0f + fPi)},
        // A type that names no kernels keeps the one-pole ones and is a
        // high-pass there.
        {5, 2.0f / (2.0f + fPi), -2.0f / (2.0f + fPi)},
    };
    for (const Case& c : prgCases)
    {
        ModuleRig rig(44100.0f);
        CModule_GenFilter* pFilter = BuildFilter<CModule_GenFilter>(
            rig, mt_genFilter, false, Constant(1.0f), Constant(2.0f), Constant(0.0f));
        ASSERT_NE(pFilter, nullptr);
        rig.Send(et_setFilterType, 0.0f, c.iType);
        rig.Run(16);
        EXPECT_NEAR(pFilter->GetA0(), c.fA0, 1e-6f) << c.iType;
        EXPECT_NEAR(pFilter->GetA1(), c.fA1, 1e-6f) << c.iType;
        EXPECT_NEAR(pFilter->GetB1(), (2.0f - fPi) / (2.0f + fPi), 1e-6f) << c.iType;
    }
}

// The one-pole coefficients depend on the rate: a new rate recomputes them for
// an unchanged cutoff.
TEST(GenFilter, RateChangeRecomputesTheOnePole)
{
    ModuleRig rig(44100.0f);
    CModule_GenFilter* pFilter = BuildFilter<CModule_GenFilter>(
        rig, mt_genFilter, false, Constant(1.0f), Constant(0.0f), Constant(0.0f));
    ASSERT_NE(pFilter, nullptr);
    CTuner& tuner = *rig.Stream().GetTuner();
    rig.Run(16);
    EXPECT_FLOAT_EQ(pFilter->GetA0(), LowPassA0(tuner, 0.0f, 44100.0f));
    rig.Stream().SetSampleRate(96000.0f);
    rig.Run(16);
    EXPECT_FLOAT_EQ(pFilter->GetA0(), LowPassA0(tuner, 0.0f, 96000.0f));
}

// Without a sample rate there is nothing to compute: the coefficients stay
// as they are and the output finite.
TEST(GenFilter, NoRateLeavesTheCoefficients)
{
    for (int iType : {0, 2})
    {
        CAudioStream stream;
        RegisterTestModules(stream);
        ASSERT_TRUE(stream.SetOutputCount(1));
        ASSERT_TRUE(stream.AddModule(tm_signal, ct_post, 1));
        ASSERT_TRUE(stream.AddModule(mt_genFilter, ct_post, 2));
        CTestSignal* pSignal = dynamic_cast<CTestSignal*>(stream.GetChain(ct_post)->FindModule(1));
        CModule_GenFilter* pFilter =
            dynamic_cast<CModule_GenFilter*>(stream.GetChain(ct_post)->FindModule(2));
        ASSERT_TRUE(pSignal && pFilter);
        pSignal->m_fnSample = Constant(1.0f);
        ASSERT_TRUE(stream.Connect(ct_post, 1, 0, ct_post, 2, 0));
        CEvent event = MakeEvent(0, ct_post, 2, et_setFilterType, 0.0f, iType);
        pFilter->HandleEvent(event);
        stream.MapOutput(0, 2, 0);
        stream.EnableOutput(0, true);
        stream.Start();
        std::vector<float> vOut(64, -7.0f);
        float* prgpOut[1] = {vOut.data()};
        stream.Process(nullptr, prgpOut, 64, false);
        EXPECT_EQ(pFilter->GetA0(), 0.0f);
        for (float fOut : vOut)
            ASSERT_TRUE(std::isfinite(fOut)) << iType;
    }
}

// The two-zero section: resonance 0 passes the input (plus the two 1e-8
// offsets); resonance 1 removes the cutoff frequency and amplifies nothing.
TEST(GenFilter, TwoZeroPassesOrNotches)
{
    for (bool bFeedback : {false, true})
    {
        ModuleRig rig(44100.0f);
        ASSERT_NE(BuildFilter<CModule_GenFilter>(rig, mt_genFilter, bFeedback,
                                                 [](long n) { return 0.001f * n; }, Constant(0.0f),
                                                 Constant(0.0f)),
                  nullptr);
        rig.Send(et_setFilterType, 0.0f, CModule_GenFilter::gf_twoZero);
        const std::vector<float>& vOut = rig.Run(300);
        for (int n = 0; n < 300; ++n)
            ASSERT_EQ(vOut[n], (0.001f * n + 1e-8f) * 1.0f + 1e-8f) << n;
    }

    CTuner* pTuner = CreateTuner(0);
    ASSERT_NE(pTuner, nullptr);
    const float fNotchHz = pTuner->PitchToFrequency(0.0f);
    delete pTuner;
    for (float fHz : {fNotchHz, 100.0f, 5000.0f, 20000.0f})
    {
        ModuleRig rig(44100.0f);
        ASSERT_NE(BuildFilter<CModule_GenFilter>(rig, mt_genFilter, false,
                                                 [fHz](long n) { return Sine(fHz, n); },
                                                 Constant(0.0f), Constant(1.0f)),
                  nullptr);
        rig.Send(et_setFilterType, 0.0f, CModule_GenFilter::gf_twoZero);
        const float fAmplitude = Amplitude(rig.RunBlocks(20, 256));
        EXPECT_LE(fAmplitude, 1.0001f) << fHz;
        if (fHz == fNotchHz)
        {
            EXPECT_LT(fAmplitude, 1e-3f);
        }
    }
}

TEST(GenFilter, OnePolePassesItsBand)
{
    struct Case
    {
        int iType;
        float fPassHz;
        float fStopHz;
    };
    for (bool bFeedback : {false, true})
    {
        // Cutoff at pitch 0, 659 Hz.
        for (const Case& c : {Case{0, 20.0f, 20000.0f}, Case{1, 15000.0f, 20.0f}})
        {
            float prgfAmplitudes[2];
            for (int k = 0; k < 2; ++k)
            {
                const float fHz = k == 0 ? c.fPassHz : c.fStopHz;
                ModuleRig rig(44100.0f);
                ASSERT_NE(BuildFilter<CModule_GenFilter>(
                              rig, mt_genFilter, bFeedback, [fHz](long n) { return Sine(fHz, n); },
                              Constant(0.0f), Constant(0.0f)),
                          nullptr);
                rig.Send(et_setFilterType, 0.0f, c.iType);
                prgfAmplitudes[k] = Amplitude(rig.RunBlocks(40, 256));
            }
            EXPECT_GT(prgfAmplitudes[0], 0.95f) << c.iType;
            EXPECT_LT(prgfAmplitudes[1], 0.1f) << c.iType;
        }
    }
}

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "SignalSources.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_PhasorHz.h"
#include "kab/module/CModule_PhasorTempo.h"
#include "kab/module/CModule_PhasorTuned.h"
#include "kab/voice/CTuner.h"

// The four ways a phasor can read a frequency: static or per sample, by
// block or inside a feedback loop.
class PhasorHzTest : public ::testing::TestWithParam<std::tuple<SignalFlag, bool>>
{
protected:
    CModule_PhasorHz* Build(std::function<float(long)> fnFrequency, float fRate = 44100.0f)
    {
        m_pRig.reset(new ModuleRig(fRate));
        return m_pRig->Build<CModule_PhasorHz>(mt_phasorHz, std::get<1>(GetParam()),
                                               std::move(fnFrequency), std::get<0>(GetParam()));
    }
    std::unique_ptr<ModuleRig> m_pRig;
};

TEST_P(PhasorHzTest, IncrementFromTheMagnitudeOfTheFrequencyAtMostHalf)
{
    const float fInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float fFrequency;
        float fIncrement;
    };
    const Case prgCases[] = {
        {11025.0f, 0.25f}, {-11025.0f, 0.25f}, {30000.0f, 0.5f}, {fInf, 0.5f},
        {0.0f, 0.0f},      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : prgCases)
    {
        CModule_PhasorHz* pPhasor = Build([c](long) { return c.fFrequency; });
        ASSERT_NE(pPhasor, nullptr);
        const std::vector<float> vOut = m_pRig->RunBlocks(3, 300);
        EXPECT_EQ(pPhasor->GetOutputBuffer(1)[0], c.fIncrement) << c.fFrequency;
        float fPhase = 0.0f;
        for (int n = 0; n < 900; ++n)
        {
            ASSERT_EQ(vOut[n], fPhase) << c.fFrequency << " sample " << n;
            fPhase += c.fIncrement;
            if (fPhase >= 1.0f)
                fPhase -= 1.0f;
        }
    }
}

// An increment that does not divide 1: every phase stays in [0, 1) and the
// phases keep to n x increment, wrapped, without drifting.
TEST_P(PhasorHzTest, PhasesStayInRangeAndOnTheRamp)
{
    ASSERT_NE(Build([](long) { return 1000.0f; }), nullptr);
    const std::vector<float> vOut = m_pRig->RunBlocks(10, 500);
    const double dIncrement = 1000.0f * (1.0f / 44100.0f);
    for (int n = 0; n < 5000; ++n)
    {
        ASSERT_GE(vOut[n], 0.0f) << n;
        ASSERT_LT(vOut[n], 1.0f) << n;
        const double dExpected = n * dIncrement - std::floor(n * dIncrement);
        const double dDistance = std::fabs(vOut[n] - dExpected);
        ASSERT_LT(std::fmin(dDistance, 1.0 - dDistance), 2e-4) << n;
    }
}

// 88.2 and 96 kHz have periods less than 1e-6 apart: the increment must
// follow the new rate all the same.
TEST_P(PhasorHzTest, AnyRateChangeRecomputesTheIncrement)
{
    CModule_PhasorHz* pPhasor = Build([](long) { return 1000.0f; }, 88200.0f);
    ASSERT_NE(pPhasor, nullptr);
    m_pRig->Run(64);
    EXPECT_EQ(pPhasor->GetOutputBuffer(1)[0], 1000.0f * (1.0f / 88200.0f));
    m_pRig->Stream().SetSampleRate(96000.0f);
    m_pRig->Run(64);
    EXPECT_EQ(pPhasor->GetOutputBuffer(1)[0], 1000.0f * (1.0f / 96000.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PhasorHzTest,
    ::testing::Combine(::testing::Values(sf_static, sf_dynamic), ::testing::Values(false, true)),
    [](const ::testing::TestParamInfo<std::tuple<SignalFlag, bool>>& info) {
        return std::string(std::get<0>(info.param) == sf_static ? "Static" : "Dynamic") +
               (std::get<1>(info.param) ? "PerSample" : "Block");
    });

TEST(PhasorHz, DynamicFrequencyChangesTheIncrementAtItsSample)
{
    ModuleRig rig(44100.0f);
    CModule_PhasorHz* pPhasor = rig.Build<CModule_PhasorHz>(
        mt_phasorHz, false, [](long n) { return n < 10 ? 4410.0f : 11025.0f; });
    ASSERT_NE(pPhasor, nullptr);
    const std::vector<float>& vOut = rig.Run(12);
    const float* pIncrement = pPhasor->GetOutputBuffer(1);
    EXPECT_EQ(pIncrement[9], 4410.0f * (1.0f / 44100.0f));
    EXPECT_EQ(pIncrement[10], 0.25f);
    EXPECT_EQ(vOut[11], vOut[10] + 0.25f);
}

// The tempo phasor: the increment from tempo, rate and cycle length, the
// phase from the host position when playback starts (also before the song's
// start, where the position is negative).
TEST(PhasorTempo, StartOfPlaybackSetsThePhaseFromThePosition)
{
    struct Case
    {
        int iNumerator;
        int iDenominator;
        double dPosition;
        double dQuarterNotesPerCycle;
        float fPhase;
    };
    const Case prgCases[] = {
        {1, 4, 2.5, 1.0, 0.5f},         {3, 8, 2.5, 1.5, 2.0f / 3.0f},
        {1, 4, -0.25, 1.0, 0.75f},      {2, 4, -3.0, 2.0, 0.5f},
        {4, 4, 1000003.0, 4.0, 0.75f},  {1, 4, -1e-12, 1.0, 0.0f},
    };
    for (const Case& c : prgCases)
    {
        ModuleRig rig(44100.0f);
        CModule_PhasorTempo* pPhasor = rig.BuildSource<CModule_PhasorTempo>(mt_phasorTempo);
        ASSERT_NE(pPhasor, nullptr);
        rig.Send(et_setNumerator, 0.0f, c.iNumerator);
        rig.Send(et_setDenominator, 0.0f, c.iDenominator);
        rig.Stream().SetTempo(120.0f);
        rig.Stream().SetPosition(c.dPosition);
        rig.Stream().SetTransportState(true, false);
        const std::vector<float>& vOut = rig.Run(300);
        const double dIncrement = 1.0 / (c.dQuarterNotesPerCycle * 22050.0);
        EXPECT_DOUBLE_EQ(pPhasor->GetIncrement(), dIncrement) << c.dPosition;
        EXPECT_EQ(pPhasor->GetOutputBuffer(1)[0], static_cast<float>(dIncrement));
        EXPECT_NEAR(vOut[0], c.fPhase, 1e-6) << c.dPosition;
        EXPECT_NEAR(vOut[299], c.fPhase + 299 * dIncrement, 1e-6) << c.dPosition;
        for (float fPhase : vOut)
            ASSERT_TRUE(fPhase >= 0.0f && fPhase < 1.0f) << c.dPosition;
    }
}

// Once running, the phase runs freely; a new start of playback moves it only
// when the host position is 0.001 or more away, a new cycle length or sync
// mode 1 always resynchronises, and in sync mode 1 so does a tempo change.
class PhasorTempoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pPhasor = m_Rig.BuildSource<CModule_PhasorTempo>(mt_phasorTempo);
        ASSERT_NE(m_pPhasor, nullptr);
        // Enabling the module synchronises it to the position, here 0.
        m_Rig.Stream().SetTempo(120.0f);
        EXPECT_EQ(m_Rig.Run(1000)[0], 0.0f);
    }
    // One pass of playback starting at dPosition; its first phase.
    float StartAt(double dPosition)
    {
        m_Rig.Stream().SetTransportState(false, false);
        m_Rig.Run(1);
        m_Rig.Stream().SetPosition(dPosition);
        m_Rig.Stream().SetTransportState(true, false);
        return m_Rig.Run(10)[0];
    }

    ModuleRig m_Rig{44100.0f};
    CModule_PhasorTempo* m_pPhasor = nullptr;
};

TEST_F(PhasorTempoTest, PlaybackStartKeepsAPhaseCloseToThePosition)
{
    const float fRunning = static_cast<float>(1001.0 / 22050.0);
    EXPECT_FLOAT_EQ(StartAt(fRunning + 0.0005), fRunning);
    EXPECT_FLOAT_EQ(StartAt(0.3), 0.3f);
}

TEST_F(PhasorTempoTest, CycleAndSyncChangesResynchronise)
{
    m_Rig.Stream().SetPosition(0.5);
    m_Rig.Send(et_setNumerator, 0.0f, 1);
    EXPECT_NE(m_Rig.Run(1)[0], 0.5f) << "an unchanged numerator is no change";
    m_Rig.Send(et_setNumerator, 0.0f, -2);
    m_Rig.Send(et_setDenominator, 0.0f, 0);
    EXPECT_NE(m_Rig.Run(1)[0], 0.5f) << "values of 0 or less are ignored";
    m_Rig.Send(et_setNumerator, 0.0f, 2);
    EXPECT_FLOAT_EQ(m_Rig.Run(1)[0], 0.25f);
    m_Rig.Stream().SetPosition(0.0);
    m_Rig.Send(et_setSyncMode, 0.0f, 1);
    EXPECT_FLOAT_EQ(m_Rig.Run(1)[0], 0.0f);

    // In sync mode 1 a new tempo resynchronises.
    m_Rig.Stream().SetPosition(1.0);
    m_Rig.Run(1);
    m_Rig.Stream().SetTempo(90.0f);
    EXPECT_FLOAT_EQ(m_Rig.Run(1)[0], 0.5f);
    EXPECT_DOUBLE_EQ(m_pPhasor->GetIncrement(),
                     1.0 / (2.0 * static_cast<double>(44100.0f * 60.0f / 90.0f)));
}

TEST_F(PhasorTempoTest, WithoutSyncModeATempoChangeOnlyChangesTheSpeed)
{
    m_Rig.Stream().SetPosition(0.5);
    const float fBefore = m_Rig.Run(1)[0];
    m_Rig.Stream().SetTempo(60.0f);
    const std::vector<float>& vOut = m_Rig.Run(2);
    EXPECT_NEAR(vOut[0], fBefore + 1.0 / 22050.0, 1e-7);
    EXPECT_NEAR(vOut[1] - vOut[0], 1.0 / 44100.0, 1e-7);
}

// The tuned phasor starts at 0.5, runs at the tuner's frequency for its pitch
// and restarts at the sync value whenever the sync input falls.
class PhasorTunedTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(PhasorTunedTest, RunsAtTheTunersFrequencyAndSyncsOnAFallingInput)
{
    ModuleRig rig(44100.0f);
    CModule_PhasorTuned* pPhasor = rig.Build<CModule_PhasorTuned>(
        mt_phasorTuned, GetParam(), [](long) { return 0.0f; }, sf_static);
    ASSERT_NE(pPhasor, nullptr);
    ASSERT_NE(rig.Feed(1, [](long n) { return n < 10 ? 0.9f : 0.1f; }, sf_dynamic), nullptr);
    const std::vector<float>& vOut = rig.Run(20);
    const float fFrequency = rig.Stream().GetTuner()->PitchToFrequency(0.0f);
    EXPECT_NEAR(fFrequency, 659.26f, 0.1f);
    const float fIncrement = fFrequency * (1.0f / 44100.0f);
    EXPECT_EQ(vOut[0], 0.5f);
    EXPECT_EQ(vOut[1], 0.5f + fIncrement);
    EXPECT_EQ(vOut[10], 0.1f);
    EXPECT_EQ(vOut[11], 0.1f + fIncrement);
    EXPECT_EQ(pPhasor->GetOutputBuffer(1)[19], fIncrement);
}

TEST_P(PhasorTunedTest, StaticSyncIsRecordedButNotTested)
{
    ModuleRig rig(44100.0f);
    ASSERT_NE(rig.Build<CModule_PhasorTuned>(mt_phasorTuned, GetParam(),
                                             [](long) { return 0.0f; }, sf_dynamic),
              nullptr);
    CTestSignal* pSync = rig.Feed(1, [](long n) { return n < 5 ? 0.9f : 0.6f; }, sf_static);
    ASSERT_NE(pSync, nullptr);
    // A constant sync that falls within the sub-block is not tested; its last
    // sample is remembered, so the next sub-block finds no fall at 0.6.
    const std::vector<float>& vOut = rig.Run(10);
    EXPECT_GT(vOut[9], 0.5f);
    pSync->m_Flag = sf_dynamic;
    EXPECT_GT(rig.Run(1)[0], 0.6f);
    pSync->m_fnSample = [](long) { return 0.2f; };
    EXPECT_EQ(rig.Run(1)[0], 0.2f);
}

INSTANTIATE_TEST_SUITE_P(BlockAndFeedback, PhasorTunedTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "PerSample" : "Block";
                         });

TEST(PhasorTuned, AnyActivityChangeRestartsAtHalf)
{
    ModuleRig rig(44100.0f);
    CModule_PhasorTuned* pPhasor = rig.Build<CModule_PhasorTuned>(
        mt_phasorTuned, false, [](long) { return 0.0f; }, sf_static);
    ASSERT_NE(pPhasor, nullptr);
    rig.Run(100);
    pPhasor->ActivityChanged(ar_chainDisabled);
    EXPECT_EQ(rig.Run(1)[0], 0.5f);
}

// A NaN pitch, or one whose frequency is out of the tuner's reach, stands
// still instead of spreading NaN into the phase.
TEST(PhasorTuned, PitchThatIsNotANumberStandsStill)
{
    ModuleRig rig(44100.0f);
    ASSERT_NE(rig.Build<CModule_PhasorTuned>(mt_phasorTuned, false,
                                             [](long) { return std::nanf(""); }, sf_dynamic),
              nullptr);
    for (float fPhase : rig.Run(100))
        ASSERT_EQ(fPhase, 0.5f);
}

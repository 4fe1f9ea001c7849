#include "ProductRig.h"

#include "Velto/process/CVeltoGraph.h"
#include "Velto/process/GraphKeys.h"
#include "kab/flow/CEventBuilder.h"
#include "kab/flow/ModuleType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
const float kfPi = 3.14159265358979f;

// A unit impulse on both channels at one sample.
std::function<float(int, int)> Impulse(int iAt)
{
    return [iAt](int, int i) { return i == iAt ? 1.0f : 0.0f; };
}

// A Hann-windowed tone of a few harmonics, on both channels.
std::function<float(int, int)> Tone(float fHz, int iAt, int cLength, float fSampleRate)
{
    return [=](int, int i) {
        const int k = i - iAt;
        if (k < 0 || k >= cLength)
            return 0.0f;
        const float fWindow = 0.5f - 0.5f * std::cos(2.0f * kfPi * k / cLength);
        const float fPhase = 2.0f * kfPi * fHz * k / fSampleRate;
        return 0.3f * fWindow * (std::sin(fPhase) + 0.5f * std::sin(2.0f * fPhase) + 0.25f * std::sin(3.0f * fPhase));
    };
}

// The grain transposer's second voice starts up to 99 samples further back,
// so an echo arrives at its time or up to that much later.
const int kcVoiceOffset = 99;

int Ms(float fMs, float fSampleRate)
{
    return static_cast<int>(std::lround(fMs * fSampleRate / 1000.0f));
}

// The first sample from iBegin on whose magnitude reaches a share of the range's peak.
int Onset(const std::vector<float>& v, int iBegin, int iEnd, float fShare = 0.2f)
{
    const float fThreshold = fShare * Peak(v, iBegin, iEnd);
    for (int i = iBegin; i < iEnd && fThreshold > 0.0f; ++i)
        if (std::fabs(v[i]) >= fThreshold)
            return i;
    return -1;
}

// A rig with the dry signal off and only line 1 audible, in a mode, with a
// delay time and feedback.
void SoloFirstLine(CProductRig& rig, int iMode, float fTimeMs, float fFeedbackPercent)
{
    rig.Set(pi_dryVolume, -60.0f);
    rig.Set(LineParameterIndex(0, lp_mode), static_cast<float>(iMode));
    rig.Set(LineParameterIndex(0, lp_time), fTimeMs);
    rig.Set(LineParameterIndex(0, lp_feedback), fFeedbackPercent);
}
}

TEST(ProductGraph, BuildFailsAtTheFirstRefusedCall)
{
    CProductRig rig;
    ASSERT_TRUE(rig.m_bDefined);
    EXPECT_TRUE(rig.m_bBuilt);

    // A pre chain already full refuses the graph's first module.
    CAudioStreamHandle full;
    for (int iKey = 1; iKey <= 256; ++iKey)
        ASSERT_TRUE(full.AddModule(mt_static, ct_pre, iKey));
    CQELProcess process;
    process.Initialise(&full, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(process.BuildGraph(0.0f));

    CQELProcess unwired;
    EXPECT_FALSE(unwired.BuildGraph(0.0f));
}

TEST(ProductGraph, DryImpulsePassesWithoutLatencyAtTheDefaultGains)
{
    CProductRig rig;
    const Rendering out = rig.Run(2048, Impulse(300));
    const float fUnity = std::pow(10.0f, 0.0005f / 20.0f);
    for (const std::vector<float>* pv : {&out.vLeft, &out.vRight})
    {
        EXPECT_NEAR((*pv)[300], fUnity * fUnity * fUnity, 1e-4f);
        EXPECT_LT(Peak(*pv, 0, 300), 1e-6f);
        EXPECT_LT(Peak(*pv, 301, 2048), 1e-6f);
    }
}

TEST(ProductGraph, FirstEchoAtTheSetTimeInEveryModeAndRate)
{
    for (float fRate : {44100.0f, 48000.0f, 96000.0f})
        for (int iMode : {dm_chromatic, dm_recursive, dm_diatonic})
        {
            SCOPED_TRACE(testing::Message() << fRate << " Hz, mode " << iMode);
            CProductRig rig(fRate);
            SoloFirstLine(rig, iMode, 300.0f, 0.0f);
            rig.RunSilence(Ms(500, fRate));
            const int iAt = 64;
            const int T = Ms(300, fRate);
            const Rendering out = rig.Run(T + Ms(100, fRate), Impulse(iAt));
            for (const std::vector<float>* pv : {&out.vLeft, &out.vRight})
            {
                EXPECT_LT(Peak(*pv, 0, iAt + T - 3), 1e-4f);
                const int iOnset = Onset(*pv, 0, static_cast<int>(pv->size())) - iAt;
                EXPECT_GE(iOnset, T - 3);
                EXPECT_LE(iOnset, T + kcVoiceOffset + 3);
                EXPECT_GT(Peak(*pv), 0.2f);
            }
        }
}

TEST(ProductGraph, FeedbackRepeatsEveryDelayTimeAtTheFeedbackGain)
{
    const float fRate = 44100.0f;
    CProductRig rig(fRate);
    SoloFirstLine(rig, dm_chromatic, 250.0f, 50.0f);
    rig.RunSilence(Ms(500, fRate));
    const int T = Ms(250, fRate);
    const Rendering out = rig.Run(4 * T + T / 2, Impulse(0));
    const int iFirst = Onset(out.vLeft, 0, T + T / 2);
    ASSERT_GE(iFirst, T - 3);
    float fPreviousPeak = Peak(out.vLeft, 0, T + T / 2);
    for (int k = 2; k <= 4; ++k)
    {
        SCOPED_TRACE(k);
        const int iBegin = k * T - T / 2, iEnd = k * T + T / 2;
        EXPECT_NEAR(Onset(out.vLeft, iBegin, iEnd), iFirst + (k - 1) * T, 3);
        const float fPeak = Peak(out.vLeft, iBegin, iEnd);
        EXPECT_NEAR(fPeak / fPreviousPeak, 0.495f, 0.03f);
        fPreviousPeak = fPeak;
    }
}

TEST(ProductGraph, RecursiveTransposesEachRepeatAgainWhileChromaticDoesNot)
{
    const float fRate = 44100.0f;
    const int T = Ms(400, fRate);
    const int cTone = Ms(200, fRate);
    for (int iMode : {dm_chromatic, dm_recursive})
    {
        CProductRig rig(fRate);
        SoloFirstLine(rig, iMode, 400.0f, 80.0f);
        rig.Set(LineParameterIndex(0, lp_transpose), 14.0f);
        rig.RunSilence(Ms(500, fRate));
        const Rendering out = rig.Run(4 * T, Tone(440.0f, 0, cTone, fRate));
        for (int k = 1; k <= 3; ++k)
        {
            SCOPED_TRACE(testing::Message() << "mode " << iMode << ", repeat " << k);
            const int iMiddle = k * T + cTone / 2;
            const float fExpected = 440.0f * std::pow(2.0f, 2.0f * (iMode == dm_recursive ? k : 1) / 12.0f);
            EXPECT_NEAR(DominantFrequency(out.vLeft, iMiddle - Ms(40, fRate), iMiddle + Ms(40, fRate), fRate),
                        fExpected, 0.012f * fExpected);
        }
    }
}

// A line rewired for another mode is sent only the bounds and connections
// that differ from its present wiring. Every line goes through two modes,
// all nine pairs, and the engine must then run to the bit as when each line
// is also sent its new mode's whole wiring. The first mode's whole wiring is
// sent in both runs, so that the line holds that mode's own bounds when the
// second mode must replace them.
TEST(ProductGraph, ModeChangesWireAsTheWholeWiringWould)
{
    const float fRate = 44100.0f;
    const auto tone = Tone(330.0f, 0, Ms(300, fRate), fRate);
    for (int iFirst = dm_chromatic; iFirst <= dm_diatonic; ++iFirst)
        for (int iSecond = dm_chromatic; iSecond <= dm_diatonic; ++iSecond)
        {
            SCOPED_TRACE(testing::Message() << "modes " << iFirst << " then " << iSecond);
            Rendering rgOut[2];
            for (int iForm = 0; iForm < 2; ++iForm)
            {
                // The grains draw from the process-wide rand() sequence.
                std::srand(1);
                CProductRig rig(fRate);
                rig.Set(pi_dryVolume, -60.0f);
                for (int iLine = 0; iLine < kcLines; ++iLine)
                {
                    rig.SetLineVolume(iLine, 0.0f);
                    rig.Set(LineParameterIndex(iLine, lp_mode), static_cast<float>((iFirst + iLine) % 3));
                    rig.Set(LineParameterIndex(iLine, lp_time), 40.0f + 25.0f * static_cast<float>(iLine));
                    rig.Set(LineParameterIndex(iLine, lp_feedback), 60.0f);
                    rig.Set(LineParameterIndex(iLine, lp_transpose), 17.0f + static_cast<float>(iLine));
                }
                auto wireWhole = [&rig](int iMode) {
                    CEventBuilder builder;
                    builder.SetStream(&rig.m_Stream);
                    for (int iLine = 0; iLine < kcLines; ++iLine)
                        ASSERT_TRUE(CVeltoGraph::WireMode(builder, iLine, (iMode + iLine) % 3));
                };
                wireWhole(iFirst);
                rig.Run(Ms(100, fRate), tone);
                for (int iLine = 0; iLine < kcLines; ++iLine)
                    rig.Set(LineParameterIndex(iLine, lp_mode), static_cast<float>((iSecond + iLine) % 3));
                if (iForm == 1)
                    wireWhole(iSecond);
                rgOut[iForm] = rig.Run(Ms(150, fRate), tone);
            }
            ASSERT_EQ(rgOut[0].vLeft.size(), rgOut[1].vLeft.size());
            EXPECT_GT(Peak(rgOut[0].vLeft), 0.01f);
            EXPECT_EQ(0, std::memcmp(rgOut[0].vLeft.data(), rgOut[1].vLeft.data(), rgOut[0].vLeft.size() * sizeof(float)));
            EXPECT_EQ(0, std::memcmp(rgOut[0].vRight.data(), rgOut[1].vRight.data(),
                                     rgOut[0].vRight.size() * sizeof(float)));
        }
}

TEST(ProductGraph, TempoSyncedDelayFollowsTheTempo)
{
    const float fRate = 48000.0f;
    for (float fTempo : {120.0f, 160.0f})
    {
        SCOPED_TRACE(fTempo);
        CProductRig rig(fRate);
        SoloFirstLine(rig, dm_chromatic, 1000.0f, 0.0f);
        rig.Set(LineParameterIndex(0, lp_tempoSync), 1.0f);
        rig.Set(LineParameterIndex(0, lp_syncRate), 12.0f);
        rig.SetTempo(fTempo);
        rig.RunSilence(Ms(1500, fRate));
        // A quarter note.
        const int T = Ms(60000.0f / fTempo, fRate);
        const Rendering out = rig.Run(T + Ms(100, fRate), Impulse(0));
        const int iOnset = Onset(out.vLeft, 0, static_cast<int>(out.vLeft.size()));
        EXPECT_GE(iOnset, T - 3);
        EXPECT_LE(iOnset, T + kcVoiceOffset + 3);
    }
}

TEST(ProductGraph, ChangeAtASampleOffsetLandsOnThatSample)
{
    CProductRig rig;
    rig.SetLineVolume(0, -60.0f);
    auto dc = [](int, int) { return 0.5f; };
    rig.Run(1024, dc);
    rig.SetNormalised(pi_dryVolume, 0.0f, 100);
    const Rendering out = rig.Run(256, dc);
    EXPECT_NEAR(out.vLeft[99], 0.5f, 1e-3f);
    EXPECT_NEAR(out.vRight[99], 0.5f, 1e-3f);
    EXPECT_EQ(Peak(out.vLeft, 100), 0.0f);
    EXPECT_EQ(Peak(out.vRight, 100), 0.0f);

    // Any level above the floor brings the dry signal back.
    rig.Set(pi_dryVolume, -59.0f);
    const Rendering back = rig.Run(44100, dc);
    EXPECT_NEAR(back.vLeft.back(), 0.5f * std::pow(10.0f, -59.0f / 20.0f), 1e-5f);
}

TEST(ProductGraph, DiatonicThirdFollowsTheKeyAndScale)
{
    // A third above C4 in C major is E4, above D4 it is F4; in A harmonic minor
    // the third above G#4 is B4.
    struct Case
    {
        float fKey;
        float fScale;
        float fInHz;
        float fOutHz;
    };
    const Case krgCases[] = {
        {0.0f, 0.0f, 261.63f, 329.63f},
        {0.0f, 0.0f, 293.66f, 349.23f},
        {9.0f, 7.0f, 415.30f, 493.88f},
    };
    const float fRate = 44100.0f;
    for (const Case& c : krgCases)
    {
        SCOPED_TRACE(c.fInHz);
        CProductRig rig(fRate);
        SoloFirstLine(rig, dm_diatonic, 100.0f, 0.0f);
        rig.Set(pi_diatonicKey, c.fKey);
        rig.Set(pi_diatonicScale, c.fScale);
        rig.Set(LineParameterIndex(0, lp_interval), 9.0f);
        // A silenced line detaches its ratio module; raising it brings it back.
        rig.SetLineVolume(0, -60.0f);
        rig.SetLineVolume(0, 0.0f);
        const int cLength = Ms(2000, fRate);
        const Rendering out = rig.Run(cLength, Tone(c.fInHz, 0, cLength, fRate));
        const float fHeard = DominantFrequency(out.vLeft, Ms(1200, fRate), Ms(1500, fRate), fRate);
        EXPECT_NEAR(fHeard, c.fOutHz, 0.01f * c.fOutHz);
    }
}

TEST(ProductGraph, MasterVolumeAtTheFloorSilencesEverything)
{
    CProductRig rig;
    rig.SetLineVolume(1, 0.0f);
    rig.Set(LineParameterIndex(1, lp_mode), static_cast<float>(dm_recursive));
    rig.Set(LineParameterIndex(1, lp_feedback), 60.0f);
    auto noise = [](int iChannel, int i) { return 0.5f * std::sin(0.37f * i + iChannel) * std::sin(0.011f * i); };
    const Rendering before = rig.Run(44100, noise);
    EXPECT_GT(Rms(before.vLeft, 22050), 0.05f);
    rig.Set(pi_masterVolume, -60.0f);
    const Rendering after = rig.Run(44100, noise);
    EXPECT_EQ(Peak(after.vLeft, 4410), 0.0f);
    EXPECT_EQ(Peak(after.vRight, 4410), 0.0f);
}

TEST(ProductGraph, ChannelConfigurations)
{
    const float fRate = 44100.0f;
    const int T = Ms(200, fRate);
    {
        // Host input 1 is switched off: whatever its buffer holds is not heard.
        CProductRig rig(fRate, 1, 2);
        rig.Set(LineParameterIndex(0, lp_time), 200.0f);
        const Rendering out = rig.Run(T + Ms(100, fRate), [](int iChannel, int i) {
            return iChannel == 0 ? (i == 10 ? 1.0f : 0.0f) : 0.7f;
        });
        EXPECT_NEAR(out.vLeft[10], 1.0f, 1e-3f);
        EXPECT_NEAR(out.vRight[10], 1.0f, 1e-3f);
        EXPECT_LT(Peak(out.vRight, 11, T), 1e-4f);
        EXPECT_NEAR(Peak(out.vLeft, T), Peak(out.vRight, T), 1e-4f);
        EXPECT_GT(Peak(out.vRight, T), 0.2f);
    }
    {
        // No active input: nothing reaches the dry path, the meters, the
        // tracker or the lines.
        CProductRig rig(fRate, 0, 2);
        const Rendering out = rig.Run(T + Ms(100, fRate), [](int, int i) { return 0.5f * std::sin(0.05f * i); });
        EXPECT_LT(Peak(out.vLeft), 1e-6f);
        EXPECT_LT(Peak(out.vRight), 1e-6f);
    }
    {
        CProductRig rig(fRate, 2, 1);
        rig.Set(pi_dryVolume, -60.0f);
        rig.Set(LineParameterIndex(0, lp_time), 200.0f);
        rig.Set(LineParameterIndex(0, lp_pan), 200.0f);
        rig.RunSilence(4410);
        const Rendering out = rig.Run(T + Ms(100, fRate), Impulse(0));
        // Panned hard right, yet whole on the one output.
        EXPECT_GT(Peak(out.vLeft, T - 3), 0.5f);
    }
}

TEST(ProductGraph, ProgramChangeSilencesTheDelayLinesAtOnce)
{
    const float fRate = 44100.0f;
    for (bool bChange : {false, true})
    {
        CProductRig rig(fRate);
        SoloFirstLine(rig, dm_recursive, 300.0f, 70.0f);
        rig.Run(Ms(100, fRate), Impulse(0));
        if (bChange)
            rig.m_Process.ProgramChanged(nullptr);
        const Rendering out = rig.RunSilence(Ms(1000, fRate));
        // Only the feedback paths' denormal guard remains.
        if (bChange)
            EXPECT_LT(Peak(out.vLeft), 1e-6f);
        else
            EXPECT_GT(Peak(out.vLeft), 0.1f);
    }
}

TEST(ProductGraph, DiatonicEchoKeepsItsTimeAtEveryTrackingSpeed)
{
    // The tracker's latency grows with the speed setting; the first echo is
    // shortened by it, so it still sounds at the set time.
    const float fRate = 48000.0f;
    for (float fSpeed : {0.0f, 14.0f})
    {
        SCOPED_TRACE(fSpeed);
        CProductRig rig(fRate);
        SoloFirstLine(rig, dm_diatonic, 300.0f, 0.0f);
        rig.Set(pi_trackingSpeed, fSpeed);
        rig.RunSilence(Ms(500, fRate));
        const int T = Ms(300, fRate);
        const Rendering out = rig.Run(T + Ms(100, fRate), Impulse(0));
        const int iOnset = Onset(out.vLeft, 0, static_cast<int>(out.vLeft.size()));
        EXPECT_GE(iOnset, T - 3);
        EXPECT_LE(iOnset, T + kcVoiceOffset + 3);
    }
}

TEST(ProductGraph, LfoBendsThePitchOnlyOfLinesWithADepth)
{
    // Line 1 has a pitch depth of one semitone, line 2 none; each is heard
    // alone. The grain crossfades alone move the measured pitch by well under
    // the 6 % of a semitone.
    const float fRate = 44100.0f;
    const int cLength = Ms(3000, fRate);
    for (int iLine : {0, 1})
        for (bool bTempo : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "line " << iLine + 1 << (bTempo ? ", tempo LFO" : ", free LFO"));
            CProductRig rig(fRate);
            rig.Set(pi_dryVolume, -60.0f);
            rig.SetLineVolume(0, iLine == 0 ? 0.0f : -60.0f);
            rig.SetLineVolume(1, iLine == 1 ? 0.0f : -60.0f);
            rig.Set(LineParameterIndex(0, lp_pitchMod), 1.0f);
            rig.Set(pi_lfoRate, 1.0f);
            // The LFO's value 6 is a half note: one cycle per second at 120 bpm.
            rig.Set(pi_lfoTempoSync, bTempo ? 1.0f : 0.0f);
            rig.Set(pi_lfoSyncRate, 3.0f);
            const Rendering out = rig.Run(cLength, Tone(440.0f, 0, cLength, fRate));
            float fLow = 1e9f, fHigh = 0.0f;
            for (int iAt = Ms(800, fRate); iAt + Ms(60, fRate) < Ms(2600, fRate); iAt += Ms(50, fRate))
            {
                const float f = DominantFrequency(out.vLeft, iAt, iAt + Ms(60, fRate), fRate);
                fLow = std::min(fLow, f);
                fHigh = std::max(fHigh, f);
            }
            if (iLine == 0)
                EXPECT_GT(fHigh / fLow, std::pow(2.0f, 1.0f / 12.0f));
            else
                EXPECT_LT(fHigh / fLow, 1.02f);
        }
}

// One host block of NaN or infinities used to stay in every line's feedback
// loop for good. It now enters as silence: the output is the output of the
// same run with a silent block in its place, sample for sample, so the echo
// that follows keeps its level and pitch.
TEST(ProductGraph, NonFiniteHostBlockLeavesNoTraceInTheFeedbackLoops)
{
    const float fRate = 44100.0f;
    const int cBlock = 256;
    const int cTone = Ms(200, fRate);
    const float krgBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (int iMode : {dm_chromatic, dm_recursive, dm_diatonic})
    {
        const auto fnTone = Tone(440.0f, cBlock, cTone, fRate);
        auto fnRun = [&](float fBad) {
            // The grains' random holds draw from the C library's generator.
            std::srand(1);
            CProductRig rig(fRate);
            SoloFirstLine(rig, iMode, 250.0f, 70.0f);
            rig.Set(LineParameterIndex(0, lp_transpose), 14.0f);
            rig.Set(LineParameterIndex(0, lp_interval), 9.0f);
            rig.RunSilence(Ms(300, fRate));
            return rig.Run(Ms(1500, fRate), [&](int iChannel, int i) { return i < cBlock ? fBad : fnTone(iChannel, i); },
                           cBlock);
        };
        const Rendering clean = fnRun(0.0f);
        const float fEcho = Peak(clean.vLeft, Ms(250, fRate), Ms(500, fRate));
        ASSERT_GT(fEcho, 0.05f) << "mode " << iMode;
        for (float fBad : krgBad)
        {
            SCOPED_TRACE(testing::Message() << "mode " << iMode << ", block of " << fBad);
            const Rendering dirty = fnRun(fBad);
            for (int i = 0; i < static_cast<int>(clean.vLeft.size()); ++i)
            {
                ASSERT_TRUE(std::isfinite(dirty.vLeft[i]) && std::isfinite(dirty.vRight[i])) << i;
                ASSERT_EQ(clean.vLeft[i], dirty.vLeft[i]) << i;
                ASSERT_EQ(clean.vRight[i], dirty.vRight[i]) << i;
            }
        }
    }
}

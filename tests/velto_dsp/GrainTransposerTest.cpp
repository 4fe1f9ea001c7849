#include "Velto/dsp/CGrainTransposer.h"

#include <gtest/gtest.h>

#include "PlainTransposer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
const double kTwoPi = 6.283185307179586;

std::uint32_t Bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Mean magnitude of one frequency over consecutive short frames, so that the
// grains' unrelated phases do not cancel each other.
double Magnitude(const std::vector<float>& v, double fHz, double fRate)
{
    const size_t nFrame = static_cast<size_t>(fRate / 40); // 25 ms
    double fSum = 0.0;
    size_t cFrames = 0;
    for (size_t iStart = 0; iStart + nFrame <= v.size(); iStart += nFrame, ++cFrames)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < nFrame; ++i)
        {
            re += v[iStart + i] * std::cos(kTwoPi * fHz * i / fRate);
            im += v[iStart + i] * std::sin(kTwoPi * fHz * i / fRate);
        }
        fSum += std::sqrt(re * re + im * im) / nFrame;
    }
    return fSum / cFrames;
}

std::vector<float> Transpose(CGrainTransposer& transposer, const std::vector<float>& input)
{
    std::vector<float> output(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = transposer.Process(input[i]);
    return output;
}
} // namespace

TEST(GrainTransposer, RatioIsClampedToHalfAndDouble)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float fIn, fOut;
    } cases[] = {{0.25f, 0.5f}, {3.0f, 2.0f}, {nan, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.5f}, {-1.0f, 0.5f},
                 {1.3f, 1.3f},  {2.0f, 2.0f}, {inf, 2.0f}, {-inf, 0.5f}};
    for (const auto& c : cases)
    {
        CGrainTransposer transposer(2.0f);
        transposer.SetRatio(c.fIn);
        EXPECT_EQ(transposer.GetRatio(), c.fOut) << c.fIn;
    }
}

TEST(GrainTransposer, CompensationFollowsTheRatio)
{
    CGrainTransposer transposer(2.0f);
    EXPECT_EQ(transposer.GetCompensation(), 120.0f);
    const struct
    {
        float fRatio, fMs;
    } cases[] = {{2.0f, 102.90488f}, {1.0f, 120.0f}, {0.5f, 120.0f}, {0.75f, 120.0f},
                 {3.0f, 102.90488f}, {1.5f, 110.0000f}, {0.25f, 120.0f}};
    for (const auto& c : cases)
    {
        transposer.SetRatio(c.fRatio);
        if (c.fRatio == 1.5f)
            EXPECT_NEAR(transposer.GetCompensation(), 120.0 - 24.663034439086914 * std::log(1.5), 1e-4);
        else
            EXPECT_FLOAT_EQ(transposer.GetCompensation(), c.fMs) << c.fRatio;
    }
}

// The compensation comes from the transposer's own logarithm; it must give the
// float that the C library's logarithm gives, for every float ratio the
// transposer can hold (the product's length factor 2), and for other base
// lengths on a sample of them.
TEST(GrainTransposer, CompensationEqualsTheLibraryFormulaForEveryRatio)
{
    for (float fFactor : {2.0f, 1.0f, 1.7f})
    {
        const CGrainTransposer transposer(fFactor);
        const float fBase = transposer.GetBaseLength();
        const int nStride = fFactor == 2.0f ? 1 : 97;
        long cMismatches = 0;
        float fFirstMismatch = 0.0f;
        std::uint32_t uBits;
        const float fLowest = 0.5f;
        std::memcpy(&uBits, &fLowest, sizeof uBits);
        for (float r = fLowest; r <= 2.0f;)
        {
            const double fExact = static_cast<double>(fBase) - 24.663034439086914 * std::log(static_cast<double>(r));
            const float fExpected = std::min(static_cast<float>(fExact), fBase);
            if (transposer.CompensationFor(r) != fExpected && cMismatches++ == 0)
                fFirstMismatch = r;
            uBits += nStride;
            std::memcpy(&r, &uBits, sizeof r);
        }
        EXPECT_EQ(cMismatches, 0) << "length factor " << fFactor << ", first at ratio " << fFirstMismatch;

        // The block path, which computes the compensations of the ratios
        // that moved several at a time: the ratios take turns from below 1
        // and from above, so that each moves by more than 1e-6, and come in
        // calls of 4097 to 4100, so that a call's last chunk leaves 1, 2, 3
        // or no ratios after its groups of four.
        std::uint32_t uLow = Bits(fLowest), uHigh = Bits(1.0f);
        const std::uint32_t uOne = uHigh, uEnd = Bits(2.0f);
        std::vector<float> vRatio, vOut;
        long cBlockMismatches = 0;
        float fFirstBlockMismatch = 0.0f;
        for (int iCall = 0; uHigh <= uEnd; ++iCall)
        {
            vRatio.clear();
            while (static_cast<int>(vRatio.size()) < 4097 + iCall % 4 && uHigh <= uEnd)
            {
                float r;
                if (vRatio.size() % 2 == 0 && uLow < uOne)
                {
                    std::memcpy(&r, &uLow, sizeof r);
                    uLow += nStride;
                }
                else
                {
                    std::memcpy(&r, &uHigh, sizeof r);
                    uHigh += nStride;
                }
                vRatio.push_back(r);
            }
            vOut.assign(vRatio.size(), 0.0f);
            transposer.CompensationsAhead(vRatio.data(), vOut.data(), static_cast<int>(vRatio.size()));
            float fRatio = transposer.GetRatio(), fCompensation = transposer.GetCompensation();
            for (size_t i = 0; i < vRatio.size(); ++i)
            {
                const double r = vRatio[i];
                if (std::fabs(vRatio[i] - fRatio) > 1e-6f)
                    fCompensation = std::min(
                        static_cast<float>(static_cast<double>(fBase) - 24.663034439086914 * std::log(r)), fBase);
                fRatio = vRatio[i];
                if (Bits(vOut[i]) != Bits(fCompensation) && cBlockMismatches++ == 0)
                    fFirstBlockMismatch = vRatio[i];
            }
        }
        EXPECT_EQ(cBlockMismatches, 0) << "length factor " << fFactor << ", blocks, first at ratio "
                                       << fFirstBlockMismatch;
        EXPECT_EQ(transposer.CompensationFor(2.0f), transposer.CompensationFor(7.0f));
        EXPECT_EQ(transposer.CompensationFor(std::numeric_limits<float>::quiet_NaN()), fBase);
    }
}

// With ratio 1 every sample reappears exactly half a record later (voice A) or
// up to 99 samples after that (voice B's random start offsets), and only
// then: 120 ms at every sample rate.
TEST(GrainTransposer, DelayIsHalfTheRecordAtEveryRate)
{
    for (float fRate : {44100.0f, 48000.0f, 96000.0f})
    {
        CGrainTransposer transposer(2.0f);
        transposer.SetSampleRate(fRate);
        const int nHalf = static_cast<int>(fRate * 120.0f / 500.0f) / 2;
        EXPECT_NEAR(nHalf / fRate * 1000.0f, 120.0f, 0.05f);

        const int nSpacing = static_cast<int>(fRate / 20); // a click every 50 ms
        std::vector<float> input(static_cast<size_t>(fRate), 0.0f);
        for (size_t i = 0; i < input.size(); i += nSpacing)
            input[i] = 1.0f;
        const std::vector<float> output = Transpose(transposer, input);

        double fHeard = 0.0;
        for (size_t t = 0; t < output.size(); ++t)
        {
            if (output[t] == 0.0f)
                continue;
            fHeard += output[t];
            const long nSinceClick = (static_cast<long>(t) - nHalf) % nSpacing;
            ASSERT_GE(static_cast<long>(t), nHalf) << fRate;
            ASSERT_LE(nSinceClick, 99) << "sample " << t << " at " << fRate;
        }
        // Roughly one full click per click that had time to come out.
        const double fClicksOut = (input.size() - nHalf) / static_cast<double>(nSpacing);
        EXPECT_GT(fHeard, 0.6 * fClicksOut) << fRate;
    }
}

// A constant input comes out at unity once the record is full: the fades of
// the two voices cross and sum to one, at every rate.
TEST(GrainTransposer, CrossfadesSumToUnityAtEveryRate)
{
    for (float fRate : {44100.0f, 48000.0f, 96000.0f})
        for (float fRatio : {1.0f, 2.0f, 0.5f})
        {
            CGrainTransposer transposer(2.0f);
            transposer.SetSampleRate(fRate);
            EXPECT_FLOAT_EQ(transposer.GetVoiceA().GetMsPerSample(), 1000.0f / fRate);
            EXPECT_FLOAT_EQ(transposer.GetVoiceB().GetMsPerSample(), 1000.0f / fRate);
            transposer.SetRatio(fRatio);
            const std::vector<float> output = Transpose(transposer, std::vector<float>(static_cast<size_t>(fRate), 1.0f));
            float fLow = 2.0f, fHigh = -2.0f;
            for (size_t i = static_cast<size_t>(0.3f * fRate); i < output.size(); ++i)
            {
                fLow = std::min(fLow, output[i]);
                fHigh = std::max(fHigh, output[i]);
            }
            EXPECT_GT(fLow, 0.99f) << fRate << " ratio " << fRatio;
            EXPECT_LT(fHigh, 1.01f) << fRate << " ratio " << fRatio;
        }
}

TEST(GrainTransposer, SinesComeOutAtTheRatioTimesTheirPitch)
{
    for (float fRate : {44100.0f, 96000.0f})
        for (float fRatio : {2.0f, 0.5f})
        {
            CGrainTransposer transposer(2.0f);
            transposer.SetSampleRate(fRate);
            transposer.SetRatio(fRatio);
            std::vector<float> input(static_cast<size_t>(fRate));
            for (size_t i = 0; i < input.size(); ++i)
                input[i] = 0.5f * static_cast<float>(std::sin(kTwoPi * 440.0 * i / fRate));
            std::vector<float> output = Transpose(transposer, input);
            output.erase(output.begin(), output.begin() + static_cast<long>(0.3 * fRate));

            const double fAtTarget = Magnitude(output, 440.0 * fRatio, fRate);
            EXPECT_GT(fAtTarget, 0.15) << fRate << " ratio " << fRatio;
            EXPECT_LT(Magnitude(output, 440.0, fRate), 0.1 * fAtTarget) << fRate << " ratio " << fRatio;
        }
}

// The block forms run sample for sample as Process (float): the same output
// and compensation, grain starts (and their random draws) included, whether
// a grain starts inside a block or on its edge, with the ratio held or
// changing every sample (out of range, not a number, or by less than 1e-6).
TEST(GrainTransposer, BlocksMatchSampleBySample)
{
    const int cSamples = 20000;
    std::vector<float> input(cSamples), ratios(cSamples);
    for (int i = 0; i < cSamples; ++i)
    {
        input[i] = 0.5f * static_cast<float>(std::sin(kTwoPi * 311.0 * i / 44100.0)) + 0.001f * (i % 7);
        ratios[i] = 1.2f + 0.9f * static_cast<float>(std::sin(i * 0.0011));
        if (i % 3000 == 5)
            ratios[i] = std::numeric_limits<float>::quiet_NaN();
        if (i % 2000 > 1900)
            ratios[i] = 1.7f + 1e-7f * (i % 2);
    }
    for (bool bChanging : {false, true})
        for (int cBlock : {1, 7, 64, 256})
        {
            std::srand(17);
            CGrainTransposer single(2.0f);
            single.SetRatio(1.5f);
            std::vector<float> vExpected(cSamples), vExpectedCompensation(cSamples);
            for (int i = 0; i < cSamples; ++i)
            {
                if (bChanging)
                    single.SetRatio(ratios[i]);
                vExpected[i] = single.Process(input[i]);
                vExpectedCompensation[i] = single.GetCompensation();
            }

            std::srand(17);
            CGrainTransposer blocks(2.0f);
            blocks.SetRatio(1.5f);
            std::vector<float> vOut(cSamples), vCompensation(cSamples, 1.5f);
            for (int i = 0; i < cSamples; i += cBlock)
            {
                const int n = std::min(cBlock, cSamples - i);
                if (bChanging)
                    blocks.Process(input.data() + i, ratios.data() + i, vOut.data() + i, vCompensation.data() + i, n);
                else
                    blocks.Process(input.data() + i, vOut.data() + i, n);
            }
            for (int i = 0; i < cSamples; ++i)
            {
                ASSERT_EQ(vOut[i], vExpected[i]) << "sample " << i << " block " << cBlock << " changing " << bChanging;
                if (bChanging)
                {
                    ASSERT_EQ(vCompensation[i], vExpectedCompensation[i]) << "sample " << i << " block " << cBlock;
                }
            }
            EXPECT_EQ(blocks.GetVoiceA().GetReadPosition(), single.GetVoiceA().GetReadPosition());
            EXPECT_EQ(blocks.GetVoiceB().GetState(), single.GetVoiceB().GetState());
        }
}

TEST(GrainTransposer, ANewRatioWaitsForTheNextGrain)
{
    CGrainTransposer transposer(2.0f);
    transposer.Process(0.0f);
    transposer.SetRatio(2.0f);
    EXPECT_FLOAT_EQ(transposer.GetCompensation(), 102.90488f);
    EXPECT_EQ(transposer.GetVoiceA().GetRate(), 1.0f);
    // Voice A's first grain lasts at most 48 + 71 ms; by then voice B has started at 2.
    for (int i = 0; i < 44100 / 8; ++i)
        transposer.Process(0.0f);
    EXPECT_EQ(transposer.GetVoiceB().GetRate(), 2.0f);
}

TEST(GrainTransposer, ResetSilencesUntilTheRecordRefills)
{
    CGrainTransposer transposer(2.0f);
    Transpose(transposer, std::vector<float>(44100, 0.7f));
    transposer.Reset();
    EXPECT_EQ(transposer.GetWritePosition(), 0);
    EXPECT_EQ(transposer.GetVoiceA().GetState(), CGrainVoice::gs_fadeIn);
    EXPECT_EQ(transposer.GetVoiceB().GetState(), CGrainVoice::gs_idle);
    const std::vector<float> output = Transpose(transposer, std::vector<float>(5292, 0.7f));
    for (float s : output)
        ASSERT_EQ(s, 0.0f);
}

TEST(GrainTransposer, SampleRateSizesTheRecordAndIgnoresNonsense)
{
    CGrainTransposer transposer(2.0f);
    EXPECT_EQ(transposer.GetBufferLength(), 10584);
    transposer.SetSampleRate(48000.0f);
    EXPECT_EQ(transposer.GetBufferLength(), 11520);
    transposer.SetSampleRate(96000.0f);
    EXPECT_EQ(transposer.GetBufferLength(), 23040);
    for (float fBad : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f})
    {
        transposer.SetSampleRate(fBad);
        EXPECT_EQ(transposer.GetSampleRate(), 96000.0f);
        EXPECT_EQ(transposer.GetBufferLength(), 23040);
    }
    // A tiny rate still gives a usable record.
    transposer.SetSampleRate(1.0f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(std::isfinite(transposer.Process(1.0f)));
}

// The record is kept across rate changes while it is long enough, and made
// anew beyond: either way the new rate starts from silence, so a transposer
// fed silence after a change outputs silence, whatever it recorded before.
TEST(GrainTransposer, ARateChangeForgetsWhatTheRecordHeld)
{
    const float rgRates[][2] = {{96000.0f, 48000.0f}, {48000.0f, 44100.0f}, {44100.0f, 192000.0f},
                                {400000.0f, 48000.0f}, {48000.0f, 400000.0f}};
    for (const auto& rates : rgRates)
    {
        CGrainTransposer transposer(2.0f);
        transposer.SetRatio(1.5f);
        transposer.SetSampleRate(rates[0]);
        std::vector<float> noise(static_cast<size_t>(transposer.GetBufferLength()) * 3);
        for (size_t i = 0; i < noise.size(); ++i)
            noise[i] = (i * 7919 % 2000) / 1000.0f - 1.0f;
        Transpose(transposer, noise);
        transposer.SetSampleRate(rates[1]);
        ASSERT_EQ(transposer.GetSampleRate(), rates[1]);
        const std::vector<float> output =
            Transpose(transposer, std::vector<float>(static_cast<size_t>(transposer.GetBufferLength()) * 3, 0.0f));
        for (size_t i = 0; i < output.size(); ++i)
            ASSERT_EQ(output[i], 0.0f) << rates[0] << " then " << rates[1] << " at " << i;
    }
}

// Transposers at one rate share its fade table, which holds what a table made
// for that rate alone holds; another rate gets its own.
TEST(GrainTransposer, FadeTablesAreSharedByRate)
{
    std::vector<std::shared_ptr<const CGrainVoice::FadeTable>> vHeld;
    for (float fRate : {44100.0f, 48000.0f, 96000.0f, 48000.0f, 44100.0f})
    {
        std::shared_ptr<const CGrainVoice::FadeTable> pTable = CGrainVoice::FadeTable::ForRate(fRate);
        const CGrainVoice::FadeTable alone(fRate);
        EXPECT_EQ(pTable->cSteps, alone.cSteps) << fRate;
        EXPECT_EQ(pTable->vEnvelope, alone.vEnvelope) << fRate;
        EXPECT_EQ(pTable->vSin, alone.vSin) << fRate;
        EXPECT_EQ(pTable->vCos, alone.vCos) << fRate;
        vHeld.push_back(pTable);
    }
    EXPECT_EQ(vHeld[3], vHeld[1]);
    EXPECT_EQ(vHeld[4], vHeld[0]);
    EXPECT_NE(vHeld[0], vHeld[1]);
    EXPECT_NE(vHeld[1], vHeld[2]);
}

namespace
{
// A tone with small steps, negative zeros and subnormals in it.
std::vector<float> Signal(int cSamples, float fRate)
{
    std::vector<float> v(cSamples);
    for (int i = 0; i < cSamples; ++i)
        v[i] = 0.5f * static_cast<float>(std::sin(kTwoPi * 233.0 * i / fRate)) + 0.001f * (i % 5);
    for (int i = 0; i < cSamples; i += 997)
        v[i] = -0.0f;
    for (int i = 13; i < cSamples; i += 1511)
        v[i] = 1e-41f;
    return v;
}

enum RatioKind
{
    rk_held,    // set once before the run
    rk_lfo,     // a new ratio every sample
    rk_steps,   // jumps every 700 samples, out of range and not a number among them, then creeps
};

struct Scenario
{
    const char* szName;
    float fRate;
    float fLengthFactor;
    RatioKind rkRatio;
    float fRatio;
    // A sample at which both runs reset, and one at which they move to
    // another rate (there a voice keeps the old rotation until its next
    // fade-out); -1 for none.
    int iReset;
    int iNewRate;
    float fNewRate;
};

std::vector<float> Ratios(const Scenario& setup, int cSamples)
{
    std::vector<float> v(cSamples, setup.fRatio);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float rgJumps[] = {1.5f,       0.7f,  2.0f,  3.0f,  nan, 0.5f,   1.0f,
                             1.0000005f, 1.26f, 0.25f, -0.0f, inf, 1e-40f, -inf};
    const int cJumps = sizeof rgJumps / sizeof rgJumps[0];
    for (int i = 0; i < cSamples; ++i)
    {
        if (setup.rkRatio == rk_lfo)
            v[i] = setup.fRatio * static_cast<float>(std::pow(2.0, 0.5 / 12.0 * std::sin(i * 0.0007)));
        else if (setup.rkRatio == rk_steps)
        {
            // The second half of each step creeps by less than 1e-6 a sample.
            const int iInStep = i % 700;
            v[i] = rgJumps[(i / 700) % cJumps] + (iInStep < 350 ? 0.0f : 3e-7f * (iInStep - 350));
        }
    }
    return v;
}

// What a run leaves: every output, and the transposer's state afterwards,
// down to the next draw of rand().
struct Trace
{
    std::vector<float> vOut, vCompensation;
    std::vector<int> vStates; // voice A's state * 4 + voice B's, after each sample
    std::vector<int> vWraps;  // samples after which a read head is back at the record's start
    std::vector<float> vState;
    int iNextRand = 0;
};

std::vector<float> StateOf(const CGrainTransposer& t)
{
    std::vector<float> v = {t.GetRatio(), t.GetCompensation(), static_cast<float>(t.GetWritePosition()),
                            static_cast<float>(t.GetBufferLength())};
    for (const CGrainVoice* p : {&t.GetVoiceA(), &t.GetVoiceB()})
    {
        const float rgVoice[] = {static_cast<float>(p->GetState()), p->GetRate(), p->GetGrainLength(),
                                 p->GetReadPosition(), p->GetMsPerSample()};
        v.insert(v.end(), std::begin(rgVoice), std::end(rgVoice));
    }
    return v;
}

void Prepare(const Scenario& setup, CGrainTransposer& t)
{
    if (setup.fRate != 44100.0f)
        t.SetSampleRate(setup.fRate);
    t.SetRatio(setup.fRatio);
}

// Runs with the sample-by-sample Process (float). Its state list marks where
// grains change.
Trace RunBySample(const Scenario& setup, const std::vector<float>& input, const std::vector<float>& ratios)
{
    std::srand(5);
    CGrainTransposer t(setup.fLengthFactor);
    Prepare(setup, t);
    Trace trace;
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (static_cast<int>(i) == setup.iReset)
            t.Reset();
        if (static_cast<int>(i) == setup.iNewRate)
            t.SetSampleRate(setup.fNewRate);
        if (setup.rkRatio != rk_held)
            t.SetRatio(ratios[i]);
        trace.vOut.push_back(t.Process(input[i]));
        trace.vCompensation.push_back(t.GetCompensation());
        trace.vStates.push_back(t.GetVoiceA().GetState() * 4 + t.GetVoiceB().GetState());
        for (const CGrainVoice* p : {&t.GetVoiceA(), &t.GetVoiceB()})
            if (p->GetState() != CGrainVoice::gs_idle && p->GetReadPosition() < p->GetRate())
                trace.vWraps.push_back(static_cast<int>(i));
    }
    trace.vState = StateOf(t);
    trace.iNextRand = std::rand();
    return trace;
}

// Runs in blocks ending at the given samples; a block listed as ticked runs
// sample by sample instead, as a feedback run may between blocks. With
// bAhead, ratio blocks have their compensations written ahead first, as a
// feedback run does, and read them.
Trace RunByBlocks(const Scenario& setup, const std::vector<float>& input, const std::vector<float>& ratios,
                  std::vector<int> vEnds, bool bTickSome, bool bAhead = false)
{
    for (int iEvent : {setup.iReset, setup.iNewRate})
        if (iEvent >= 0)
            vEnds.push_back(iEvent);
    vEnds.push_back(static_cast<int>(input.size()));
    std::sort(vEnds.begin(), vEnds.end());
    vEnds.erase(std::unique(vEnds.begin(), vEnds.end()), vEnds.end());

    std::srand(5);
    CGrainTransposer t(setup.fLengthFactor);
    Prepare(setup, t);
    Trace trace;
    trace.vOut.assign(input.size(), 0.0f);
    trace.vCompensation.assign(input.size(), 0.0f);
    int iStart = 0;
    for (size_t iBlock = 0; iBlock < vEnds.size(); ++iBlock)
    {
        const int iEnd = std::min(vEnds[iBlock], static_cast<int>(input.size()));
        if (iStart == setup.iReset)
            t.Reset();
        if (iStart == setup.iNewRate)
            t.SetSampleRate(setup.fNewRate);
        const int n = iEnd - iStart;
        if (bTickSome && iBlock % 3 == 1)
            for (int i = iStart; i < iEnd; ++i)
            {
                if (setup.rkRatio != rk_held)
                    t.SetRatio(ratios[i]);
                trace.vOut[i] = t.Process(input[i]);
                trace.vCompensation[i] = t.GetCompensation();
            }
        else if (setup.rkRatio != rk_held && bAhead)
        {
            t.CompensationsAhead(&ratios[iStart], &trace.vCompensation[iStart], n);
            t.ProcessAhead(&input[iStart], &ratios[iStart], &trace.vOut[iStart], &trace.vCompensation[iStart], n);
        }
        else if (setup.rkRatio != rk_held)
            t.Process(&input[iStart], &ratios[iStart], &trace.vOut[iStart], &trace.vCompensation[iStart], n);
        else
        {
            t.Process(&input[iStart], &trace.vOut[iStart], n);
            std::fill(trace.vCompensation.begin() + iStart, trace.vCompensation.begin() + iEnd,
                      t.GetCompensation());
        }
        iStart = iEnd;
    }
    trace.vState = StateOf(t);
    trace.iNextRand = std::rand();
    return trace;
}

void ExpectSameBits(const Trace& expected, const Trace& actual, const std::string& sLabel)
{
    ASSERT_EQ(expected.vOut.size(), actual.vOut.size()) << sLabel;
    for (size_t i = 0; i < expected.vOut.size(); ++i)
    {
        ASSERT_EQ(Bits(expected.vOut[i]), Bits(actual.vOut[i]))
            << sLabel << ": output " << i << " " << expected.vOut[i] << " against " << actual.vOut[i];
        ASSERT_EQ(Bits(expected.vCompensation[i]), Bits(actual.vCompensation[i])) << sLabel << ": compensation " << i;
    }
    for (size_t i = 0; i < expected.vState.size(); ++i)
        EXPECT_EQ(Bits(expected.vState[i]), Bits(actual.vState[i])) << sLabel << ": state value " << i;
    EXPECT_EQ(expected.iNextRand, actual.iNextRand) << sLabel << ": the random draws differ";
}

// Block ends at every sample where a voice changes state, a read head
// passes the record's end or the write position does, and on either side of
// it, so that blocks end and begin exactly there.
std::vector<int> EndsAtChanges(const Trace& reference, int iRecord)
{
    std::vector<int> vAt = reference.vWraps;
    for (size_t i = 1; i < reference.vStates.size(); ++i)
        if (reference.vStates[i] != reference.vStates[i - 1] || static_cast<int>(i) % iRecord == 0)
            vAt.push_back(static_cast<int>(i));
    std::vector<int> vEnds;
    for (int i : vAt)
        for (int iEnd : {i - 1, i, i + 1})
            if (iEnd > 0)
                vEnds.push_back(iEnd);
    return vEnds;
}

// Block sizes from 1 to 300 from a fixed sequence of the test's own (rand()
// belongs to the transposers).
std::vector<int> UnevenEnds(int cSamples)
{
    std::vector<int> vEnds;
    std::uint32_t u = 12345;
    for (int i = 0; i < cSamples;)
    {
        u = u * 1664525u + 1013904223u;
        i += 1 + static_cast<int>((u >> 8) % 300);
        vEnds.push_back(i);
    }
    return vEnds;
}

std::vector<int> EvenEnds(int cSamples, int cBlock)
{
    std::vector<int> vEnds;
    for (int i = cBlock; i < cSamples; i += cBlock)
        vEnds.push_back(i);
    return vEnds;
}
} // namespace

// Process (float) takes its fades' envelopes from a table where it can; the
// values are those of the rotation, through resets and changes of rate.
TEST(GrainTransposer, SamplePathFollowsThePlainAlgorithm)
{
    const Scenario scenarios[] = {
        {"44.1 kHz moving, reset and new rate", 44100.0f, 2.0f, rk_lfo, 1.26f, 30011, 70009, 96000.0f},
        {"48 kHz jumping", 48000.0f, 2.0f, rk_steps, 1.0f, -1, -1, 0.0f},
        {"96 kHz held 0.5, back to 44.1 kHz", 96000.0f, 2.0f, rk_held, 0.5f, -1, 150001, 44100.0f},
        {"record of 24 samples", 100.0f, 2.0f, rk_steps, 1.5f, -1, -1, 0.0f},
        {"short records", 44100.0f, 0.9f, rk_steps, 1.5f, -1, -1, 0.0f},
        // Read heads only 18 ms behind: the first fade-in after a restart is heard.
        {"record of 36 ms, reset and new rate", 48000.0f, 0.3f, rk_lfo, 1.26f, 30011, 70009, 44100.0f},
    };
    for (const Scenario& setup : scenarios)
    {
        const int cSamples = std::max(66000, static_cast<int>(2.0f * setup.fRate));
        const std::vector<float> input = Signal(cSamples, setup.fRate);
        const std::vector<float> ratios = Ratios(setup, cSamples);
        const Trace trace = RunBySample(setup, input, ratios);

        std::srand(5);
        PlainTransposer plain(setup.fLengthFactor);
        if (setup.fRate != 44100.0f)
            plain.SetSampleRate(setup.fRate);
        plain.SetRatio(setup.fRatio);
        for (int i = 0; i < cSamples; ++i)
        {
            if (i == setup.iReset)
                plain.Reset();
            if (i == setup.iNewRate)
                plain.SetSampleRate(setup.fNewRate);
            if (setup.rkRatio != rk_held)
                plain.SetRatio(ratios[i]);
            const float fOut = plain.Process(input[i]);
            ASSERT_EQ(Bits(fOut), Bits(trace.vOut[i])) << setup.szName << ": sample " << i;
            ASSERT_EQ(Bits(plain.GetCompensation()), Bits(trace.vCompensation[i])) << setup.szName << ": sample " << i;
        }
        EXPECT_EQ(std::rand(), trace.iNextRand) << setup.szName;
    }
}

// A record is made without zeroing it: on memory that held loud samples
// before, a new transposer and a new rate's record still read as silence
// until written, as the plain model's zeroed records do.
TEST(GrainTransposer, NewRecordsOnUsedMemoryReadAsZeroed)
{
    const int cSamples = 30000;
    const std::vector<float> input = Signal(cSamples, 48000.0f);
    // Blocks of the records' sizes, filled and freed, which the records'
    // allocations then reuse: glibc hands a freed block of a size back to the
    // next allocation of that size; an allocator that did not would leave
    // this test nothing to find.
    auto Soil = [] {
        for (int nLength : {10584, 11520})
        {
            std::unique_ptr<float[]> prgUsed(new float[nLength]);
            std::fill(prgUsed.get(), prgUsed.get() + nLength, 1e6f);
        }
    };
    std::srand(9);
    Soil();
    CGrainTransposer transposer(2.0f);
    std::vector<float> vOut;
    for (int i = 0; i < cSamples; ++i)
    {
        if (i == cSamples / 2)
        {
            Soil();
            transposer.SetSampleRate(48000.0f);
        }
        vOut.push_back(transposer.Process(input[i]));
    }
    std::srand(9);
    PlainTransposer plain(2.0f);
    for (int i = 0; i < cSamples; ++i)
    {
        if (i == cSamples / 2)
            plain.SetSampleRate(48000.0f);
        ASSERT_EQ(Bits(vOut[i]), Bits(plain.Process(input[i]))) << "sample " << i;
    }
}

// The block forms against Process (float), bit for bit in every output and
// compensation, in the state they leave and in the draws of rand(): at the
// product's rates, held ratios (1, the extremes and between), a ratio moving
// every sample or jumping, blocks of every kind of size, blocks that end and
// begin on a grain's change of state or a read head's wrap, blocks with
// samples ticked between them, a reset and a change of rate in the middle, a
// record so short that the read heads run over the samples the same block
// writes, another length factor, and ratio blocks whose compensations were
// written ahead.
TEST(GrainTransposer, BlockFormsMatchTheSamplePathBitForBit)
{
    const Scenario scenarios[] = {
        {"44.1 kHz held 1.5", 44100.0f, 2.0f, rk_held, 1.4983071f, -1, -1, 0.0f},
        {"44.1 kHz held 1", 44100.0f, 2.0f, rk_held, 1.0f, -1, -1, 0.0f},
        {"48 kHz held 2", 48000.0f, 2.0f, rk_held, 2.0f, -1, -1, 0.0f},
        {"96 kHz held 0.5", 96000.0f, 2.0f, rk_held, 0.5f, -1, -1, 0.0f},
        {"44.1 kHz moving", 44100.0f, 2.0f, rk_lfo, 1.26f, -1, -1, 0.0f},
        {"48 kHz moving", 48000.0f, 2.0f, rk_lfo, 0.8f, -1, -1, 0.0f},
        {"96 kHz jumping", 96000.0f, 2.0f, rk_steps, 1.0f, -1, -1, 0.0f},
        {"reset and new rate", 44100.0f, 2.0f, rk_lfo, 1.5f, 20011, 40009, 48000.0f},
        {"record of 24 samples", 100.0f, 2.0f, rk_steps, 1.5f, -1, -1, 0.0f},
        {"length factor 1", 44100.0f, 1.0f, rk_steps, 1.5f, -1, -1, 0.0f},
    };
    for (const Scenario& setup : scenarios)
    {
        const int cSamples = std::max(66000, static_cast<int>(1.4f * setup.fRate));
        const std::vector<float> input = Signal(cSamples, setup.fRate);
        const std::vector<float> ratios = Ratios(setup, cSamples);
        const Trace reference = RunBySample(setup, input, ratios);
        const int iRecord = static_cast<int>(setup.fRate * 60.0f * setup.fLengthFactor / 500.0f);

        const struct
        {
            const char* szName;
            std::vector<int> vEnds;
            bool bTickSome;
            bool bAhead;
        } patterns[] = {
            {"blocks of 1", EvenEnds(cSamples, 1), false, false},
            {"blocks of 256", EvenEnds(cSamples, 256), false, false},
            {"blocks of 4099", EvenEnds(cSamples, 4099), false, false},
            {"one block", {}, false, false},
            {"uneven blocks", UnevenEnds(cSamples), false, false},
            {"uneven blocks and ticks", UnevenEnds(cSamples), true, false},
            {"blocks cut at changes", EndsAtChanges(reference, iRecord), false, false},
            {"compensations ahead, blocks of 4099", EvenEnds(cSamples, 4099), false, true},
            {"compensations ahead, uneven blocks and ticks", UnevenEnds(cSamples), true, true},
        };
        for (const auto& pattern : patterns)
            ExpectSameBits(reference,
                           RunByBlocks(setup, input, ratios, pattern.vEnds, pattern.bTickSome, pattern.bAhead),
                           std::string(setup.szName) + ", " + pattern.szName);
    }
}

// A reset leaves the record unwritten rather than zeroed: until it is written
// through, what its memory held before must read as silence, and each voice
// has zeroed just what its rate lets it read. Resets come before the record
// has refilled from the last one, two samples apart and at a refilled record,
// with grains reading far behind (a long record at ratio 2, and at 0.5, where
// a voice reads least ahead), close to the writes (a short one) and from the
// record's last sample on (records of 24 and 2 samples reset every 31
// samples, where grains start anywhere);
// blocks of uneven sizes and ticked samples read as the plain model's record,
// zeroed at every reset.
TEST(GrainTransposer, ResetsCloseTogetherReadAsAZeroedRecord)
{
    std::vector<int> vEvery31;
    for (int i = 31; i < 20000; i += 31)
        vEvery31.push_back(i);
    const std::vector<int> vSpread = {2500, 2600, 2602, 9000, 30011, 30500};
    const struct
    {
        Scenario setup;
        std::vector<int> vResets;
    } cases[] = {
        {{"long record, ratio 2", 44100.0f, 2.0f, rk_held, 2.0f, -1, -1, 0.0f}, vSpread},
        {{"long record, ratio 0.5", 48000.0f, 2.0f, rk_held, 0.5f, -1, -1, 0.0f}, vSpread},
        {{"record of 36 ms, moving", 48000.0f, 0.3f, rk_lfo, 1.26f, -1, -1, 0.0f}, vSpread},
        {{"record of 24 samples", 100.0f, 2.0f, rk_steps, 1.5f, -1, -1, 0.0f}, vEvery31},
        {{"record of 2 samples", 9.0f, 2.0f, rk_steps, 1.5f, -1, -1, 0.0f}, vEvery31},
    };
    const int cSamples = 40000;
    for (const auto& c : cases)
    {
        const Scenario& setup = c.setup;
        const std::vector<float> input = Signal(cSamples, setup.fRate);
        const std::vector<float> ratios = Ratios(setup, cSamples);
        auto isReset = [&](int i) { return std::binary_search(c.vResets.begin(), c.vResets.end(), i); };

        std::srand(5);
        PlainTransposer plain(setup.fLengthFactor);
        plain.SetSampleRate(setup.fRate);
        plain.SetRatio(setup.fRatio);
        std::vector<float> vExpected(cSamples);
        for (int i = 0; i < cSamples; ++i)
        {
            if (isReset(i))
                plain.Reset();
            if (setup.rkRatio != rk_held)
                plain.SetRatio(ratios[i]);
            vExpected[i] = plain.Process(input[i]);
        }

        std::vector<int> vEnds = UnevenEnds(cSamples);
        vEnds.insert(vEnds.end(), c.vResets.begin(), c.vResets.end());
        vEnds.push_back(cSamples);
        std::sort(vEnds.begin(), vEnds.end());
        std::srand(5);
        CGrainTransposer t(setup.fLengthFactor);
        Prepare(setup, t);
        std::vector<float> vOut(cSamples), vCompensation(cSamples);
        int iStart = 0;
        for (size_t iBlock = 0; iBlock < vEnds.size(); ++iBlock)
        {
            const int iEnd = std::min(vEnds[iBlock], cSamples);
            if (iEnd <= iStart)
                continue;
            if (isReset(iStart))
                t.Reset();
            if (iBlock % 4 == 1)
                for (int i = iStart; i < iEnd; ++i)
                {
                    t.SetRatio(ratios[i]);
                    vOut[i] = t.Process(input[i]);
                }
            else
                t.Process(&input[iStart], &ratios[iStart], &vOut[iStart], &vCompensation[iStart], iEnd - iStart);
            iStart = iEnd;
        }
        for (int i = 0; i < cSamples; ++i)
            ASSERT_EQ(Bits(vExpected[i]), Bits(vOut[i])) << setup.szName << ": sample " << i;
    }
}

// The ratio form hands its outputs over as the sample-by-sample order
// leaves them when a caller passes one array twice: the compensation wins
// over the audio, and a ratio or an input is read before its place is
// written.
TEST(GrainTransposer, RatioBlockWithSharedArraysKeepsTheSampleOrder)
{
    const int cSamples = 3000;
    const Scenario setup = {"", 44100.0f, 2.0f, rk_lfo, 1.3f, -1, -1, 0.0f};
    const std::vector<float> input = Signal(cSamples, 44100.0f);
    const std::vector<float> ratios = Ratios(setup, cSamples);
    const Trace reference = RunBySample(setup, input, ratios);

    for (int iShared = 0; iShared < 3; ++iShared)
    {
        std::srand(5);
        CGrainTransposer t(2.0f);
        Prepare(setup, t);
        std::vector<float> vIn = input, vRatio = ratios, vOut(cSamples);
        float* prgCompensation = iShared == 0 ? vOut.data() : iShared == 1 ? vRatio.data() : vIn.data();
        for (int i = 0; i < cSamples; i += 512)
        {
            const int n = std::min(512, cSamples - i);
            t.Process(&vIn[i], &vRatio[i], &vOut[i], prgCompensation + i, n);
        }
        for (int i = 0; i < cSamples; ++i)
        {
            ASSERT_EQ(Bits(prgCompensation[i]), Bits(reference.vCompensation[i])) << iShared << " sample " << i;
            if (iShared != 0)
            {
                ASSERT_EQ(Bits(vOut[i]), Bits(reference.vOut[i])) << iShared << " sample " << i;
            }
        }
    }
}

// The compensations of the block forms against SetRatio's, for one input of
// ratios.
static void CheckBlockCompensations(const std::vector<float>& vRatio);

// The block forms test four samples at a time for a change and compute the
// compensations of those that changed together; a sample that did not change
// keeps the compensation of the last one that did, in its group of four or
// before it. Ratios that change or hold at random give every pattern of
// changes within a group at every place in a block; the changes go to values
// at or below 1, to out-of-range and odd inputs and to creeps below 1e-6, and
// holds include inputs that clamp to the same ratio. The compensations written
// ahead and those of the ratio form match SetRatio's one by one, bit for bit,
// in blocks of 1 to 9 samples and around the 256-sample chunk. A ratio that
// moves on every sample, as under modulation, changes every lane of every
// group, and one that dips to 1 and below now and then breaks such runs.
TEST(GrainTransposer, BlockCompensationsFollowEveryPatternOfChanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float rgJumps[] = {1.5f, 0.7f, 2.0f, 1.0f, 1.0000005f, 1.26f, 0.25f, -0.0f, inf, 1e-40f,
                             -inf, nan, 1.9999999f, 1.0000012f, 0.9999f, 3.0f, 1.0000001f};
    const int cJumps = sizeof rgJumps / sizeof rgJumps[0];
    const int cSamples = 20000;
    std::vector<float> vRatio(cSamples);
    unsigned uSeed = 12345u;
    float fLast = 1.0f;
    for (float& fRatio : vRatio)
    {
        uSeed = uSeed * 1103515245u + 12345u;
        const unsigned uDraw = uSeed >> 16;
        if (uDraw % 2 == 0)
            fRatio = rgJumps[(uDraw / 2) % cJumps];
        else if (uDraw % 3 == 0)
            fRatio = CGrainTransposer::ClampRatio(fLast) + 3e-7f;
        else if (fLast != fLast || fLast <= 0.5f)
            fRatio = (uDraw / 2) % 2 == 0 ? -1.0f : nan;
        else
            fRatio = fLast > 2.0f ? 7.0f : fLast;
        fLast = fRatio;
    }
    std::vector<float> vMoving(cSamples);
    for (int i = 0; i < cSamples; ++i)
        vMoving[i] = i % 613 < 40 ? 1.0f - 1e-3f * static_cast<float>(i % 3)
                                  : 1.3f + 0.6f * static_cast<float>(std::sin(0.001 * i));

    for (const std::vector<float>* pRatios : {&vRatio, &vMoving})
    {
        SCOPED_TRACE(pRatios == &vRatio ? "random changes" : "moving ratio");
        CheckBlockCompensations(*pRatios);
    }
}

static void CheckBlockCompensations(const std::vector<float>& vRatio)
{
    const int cSamples = static_cast<int>(vRatio.size());
    std::vector<float> vExpected(cSamples);
    {
        CGrainTransposer t(2.0f);
        for (int i = 0; i < cSamples; ++i)
        {
            t.SetRatio(vRatio[i]);
            vExpected[i] = t.GetCompensation();
        }
    }

    const std::vector<float> input = Signal(cSamples, 44100.0f);
    const std::vector<int> rgSizes[] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {255, 256, 257, 3}, {cSamples}};
    for (const std::vector<int>& vSizes : rgSizes)
        for (bool bAhead : {false, true})
        {
            CGrainTransposer t(2.0f);
            std::vector<float> vOut(cSamples), vCompensation(cSamples);
            for (int i = 0, iSize = 0; i < cSamples; iSize = (iSize + 1) % static_cast<int>(vSizes.size()))
            {
                const int n = std::min(vSizes[iSize], cSamples - i);
                if (bAhead)
                {
                    t.CompensationsAhead(&vRatio[i], &vCompensation[i], n);
                    t.ProcessAhead(&input[i], &vRatio[i], &vOut[i], &vCompensation[i], n);
                }
                else
                    t.Process(&input[i], &vRatio[i], &vOut[i], &vCompensation[i], n);
                i += n;
            }
            for (int i = 0; i < cSamples; ++i)
                ASSERT_EQ(Bits(vCompensation[i]), Bits(vExpected[i]))
                    << (bAhead ? "ahead" : "ratio form") << ", blocks from " << vSizes[0] << ", sample " << i
                    << ", ratio " << vRatio[i];
            EXPECT_EQ(Bits(t.GetCompensation()), Bits(vExpected.back()));
        }
}

// A record whose length leaves no room for a random hold at some ratio
// (base length just above two fades and the shortest hold) gets grains of
// the shortest hold instead of a division by zero, and keeps drawing.
TEST(GrainTransposer, ShortRecordsGetTheShortestHold)
{
    for (float fFactor : {0.88f, 0.9f})
        for (float fRatio : {1.0f, 1.5f, 2.0f})
        {
            std::srand(3);
            CGrainTransposer t(fFactor);
            t.SetRatio(fRatio);
            std::vector<float> vOut(44100);
            const std::vector<float> input = Signal(44100, 44100.0f);
            t.Process(input.data(), vOut.data(), 44100);
            for (float f : vOut)
                ASSERT_TRUE(std::isfinite(f)) << fFactor << " ratio " << fRatio;
            EXPECT_EQ(t.GetVoiceA().GetGrainLength(), 53.0f) << fFactor << " ratio " << fRatio;
        }
}

#include "Velto/dsp/CGrainTransposer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const double kTwoPi = 6.283185307179586;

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

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "kab/platform/ProcessorFeatures.h"
#include "kab/sample/CInterpolator.h"
#include "kab/sample/CInterpolator_4SampleCubic.h"
#include "kab/voice/CTuner.h"

static std::unique_ptr<CInterpolator> Make(int iType, std::vector<float>& buffer)
{
    std::unique_ptr<CInterpolator> pInterpolator(CreateInterpolator(iType));
    pInterpolator->SetBuffer(static_cast<int>(buffer.size()), buffer.data());
    return pInterpolator;
}

// The eight-lane read in a row, compiled for AVX2 and called only where the
// processor has it.
__attribute__((target("avx2"))) static void ReadEightInRow(const CInterpolator_4SampleCubic& cubic,
                                                           const float* prgfPositions, const int32_t* prgiIndices,
                                                           float* prgfRead)
{
    _mm256_storeu_ps(prgfRead,
                     cubic.ReadInsideInRow(_mm256_loadu_ps(prgfPositions),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prgiIndices))));
}

TEST(Interpolator, TypesOutsideTheTableGiveNull)
{
    for (int iType : {0, 1, 2})
        delete CreateInterpolator(iType);
    EXPECT_EQ(CreateInterpolator(3), nullptr);
    EXPECT_EQ(CreateInterpolator(-1), nullptr);
}

TEST(Interpolator, ReadsOfTheFourSampleBuffer)
{
    std::vector<float> buffer{1, 2, 3, 4};
    struct Case
    {
        int iType;
        bool bWrapped;
        float fPosition;
        float fExpected;
    };
    const Case cases[] = {
        {0, true, 9.9f, 2.0f},  {0, false, 3.9f, 4.0f}, {0, false, 4.0f, 0.0f},
        {1, true, 3.5f, 2.5f},  {1, false, 3.5f, 2.0f}, {1, false, 4.2f, 0.0f},
        {1, true, 1.25f, 2.25f}, {2, true, 2.0f, 3.0f}, {2, false, 0.0f, 1.0f},
        {2, true, 1.5f, 2.5f},  {2, false, 3.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        auto pInterpolator = Make(c.iType, buffer);
        const float f = c.bWrapped ? pInterpolator->ReadWrapped(c.fPosition)
                                   : pInterpolator->ReadZeroPadded(c.fPosition);
        EXPECT_FLOAT_EQ(f, c.fExpected) << c.iType << " " << c.bWrapped << " " << c.fPosition;
    }
}

TEST(Interpolator, CubicFollowsTheHermiteFormulaWithWrappedNeighbours)
{
    std::vector<float> buffer{0.5f, -1.0f, 2.0f, 0.25f, 3.0f};
    auto pCubic = Make(2, buffer);
    auto hermite = [](float a, float b, float c, float d, float t) {
        const float g = (c - a) * 0.5f;
        const float h = (b - c) * 1.5f + (d - a) * 0.5f;
        return b + t * (g + (a - b + g - h + h * t) * t);
    };
    // At position 0.3 the left neighbour wraps to the last sample; at 3.6 the
    // right neighbours wrap to the first ones.
    EXPECT_EQ(pCubic->ReadWrapped(0.25f), hermite(3.0f, 0.5f, -1.0f, 2.0f, 0.25f));
    EXPECT_EQ(pCubic->ReadWrapped(3.5f), hermite(2.0f, 0.25f, 3.0f, 0.5f, 0.5f));
    EXPECT_EQ(pCubic->ReadZeroPadded(0.25f), hermite(0.0f, 0.5f, -1.0f, 2.0f, 0.25f));
    EXPECT_EQ(pCubic->ReadZeroPadded(3.5f), hermite(2.0f, 0.25f, 3.0f, 0.0f, 0.5f));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pCubic->ReadWrapped(static_cast<float>(i)), buffer[i]);
}

// Reads inside the buffer take the samples directly and reads near either end
// wrap; both must give the formula on the neighbours taken modulo the length,
// bit for bit, at every index from before the start to beyond the end.
TEST(Interpolator, CubicWrappedReadsMatchTheFormulaAtEveryIndex)
{
    auto hermite = [](float a, float b, float c, float d, float t) {
        const float g = (c - a) * 0.5f;
        const float h = (b - c) * 1.5f + (d - a) * 0.5f;
        return b + t * (g + (a - b + g - h + h * t) * t);
    };
    for (int cLength : {1, 2, 3, 4, 5, 9})
    {
        std::vector<float> buffer(cLength);
        for (int k = 0; k < cLength; ++k)
            buffer[k] = 0.75f * static_cast<float>(k * k) - 1.5f * static_cast<float>(k) + 0.125f;
        auto pCubic = Make(2, buffer);
        auto y = [&](long k) { return buffer[((k % cLength) + cLength) % cLength]; };
        for (int i = 0; i < 3 * cLength + 3; ++i)
            for (float t : {0.0f, 0.25f, 0.5f, 0.999f})
            {
                const float fPosition = static_cast<float>(i) + t;
                const float fFraction = fPosition - static_cast<float>(i);
                EXPECT_EQ(pCubic->ReadWrapped(fPosition),
                          hermite(y(i - 1), y(i), y(i + 1), y(i + 2), fFraction))
                    << "length " << cLength << " at " << fPosition;
            }
    }
}

// The four-lane read computes each lane with the scalar read's operations, so
// it matches that read to the bit, wherever the lanes lie inside.
TEST(Interpolator, CubicFourLaneReadMatchesTheSingleReads)
{
    std::vector<float> buffer(1000);
    for (size_t k = 0; k < buffer.size(); ++k)
        buffer[k] = std::sin(0.37f * static_cast<float>(k)) * (1.0f + 0.001f * static_cast<float>(k));
    auto pInterpolator = Make(2, buffer);
    auto* pCubic = static_cast<CInterpolator_4SampleCubic*>(pInterpolator.get());
    const float fLast = static_cast<float>(buffer.size()) - 2.0f;
    for (int n = 0; n < 500; ++n)
    {
        alignas(16) float prgfPositions[4] = {1.0f + 0.731f * static_cast<float>(n),
                                              fLast - 0.0001f - 1.913f * static_cast<float>(n),
                                              1.0f + 0.5f * static_cast<float>(n % 7),
                                              500.0f + 0.017f * static_cast<float>(n)};
        alignas(16) float prgfRead[4];
        _mm_store_ps(prgfRead, pCubic->ReadInside(_mm_load_ps(prgfPositions)));
        for (int iLane = 0; iLane < 4; ++iLane)
        {
            ASSERT_TRUE(pCubic->IsInside(prgfPositions[iLane])) << prgfPositions[iLane];
            EXPECT_EQ(prgfRead[iLane], pCubic->ReadWrapped(prgfPositions[iLane]))
                << "lane " << iLane << " at " << prgfPositions[iLane];
        }
    }
    // The lane test agrees with the single test at both edges and beyond.
    const float prgfEdges[] = {0.999f, 1.0f, std::nextafter(fLast, 0.0f), fLast, -3.0f, 3.0e9f, NAN, 2.5f};
    for (int n = 0; n < 8; n += 4)
    {
        alignas(16) int32_t prgiMask[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(prgiMask), pCubic->IsInside(_mm_loadu_ps(prgfEdges + n)));
        for (int iLane = 0; iLane < 4; ++iLane)
            EXPECT_EQ(prgiMask[iLane] == -1, pCubic->IsInside(prgfEdges[n + iLane])) << prgfEdges[n + iLane];
    }
    EXPECT_FALSE(pCubic->IsInside(0.999f));
    EXPECT_FALSE(pCubic->IsInside(fLast));
    EXPECT_TRUE(pCubic->IsInside(std::nextafter(fLast, 0.0f)));
}

// Lanes whose indices run on by one read their samples with plain loads, not
// gathered: each lane must still match the single read to the bit, for any
// fraction in each lane, from the first inside index to the last, and over
// denormal, infinite and not-a-number samples.
TEST(Interpolator, CubicReadsInARowMatchTheSingleReads)
{
    std::vector<float> buffer(300);
    for (size_t k = 0; k < buffer.size(); ++k)
        buffer[k] = std::sin(0.37f * static_cast<float>(k)) * (1.0f + 0.001f * static_cast<float>(k));
    buffer[40] = 1e-40f;
    buffer[41] = -1e-39f;
    buffer[60] = INFINITY;
    buffer[80] = NAN;
    auto pInterpolator = Make(2, buffer);
    auto* pCubic = static_cast<CInterpolator_4SampleCubic*>(pInterpolator.get());
    const int cLength = static_cast<int>(buffer.size());
    std::mt19937 random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    const bool bEight = ProcessorHasAvx2();
    // Indices from 1 to the last whose four samples lie inside.
    for (int iFirst = 1; iFirst + 8 + 1 < cLength; ++iFirst)
    {
        alignas(32) float prgfPositions[8];
        alignas(32) int32_t prgiIndices[8];
        for (int k = 0; k < 8; ++k)
        {
            // Positions on the index and just under the next among the
            // random ones; a random one that rounds up to the next index is
            // taken just under it.
            const float fNext = static_cast<float>(iFirst + k + 1);
            const float fPosition = k == 0 ? static_cast<float>(iFirst) : static_cast<float>(iFirst + k) + fraction(random);
            prgfPositions[k] = k == 1 || fPosition >= fNext ? std::nextafter(fNext, 0.0f) : fPosition;
            prgiIndices[k] = static_cast<int32_t>(prgfPositions[k]);
            ASSERT_EQ(prgiIndices[k], iFirst + k);
        }
        alignas(32) float prgfRead[8];
        _mm_store_ps(prgfRead, pCubic->ReadInsideInRow(_mm_load_ps(prgfPositions),
                                                       _mm_load_si128(reinterpret_cast<__m128i*>(prgiIndices))));
        for (int k = 0; k < 4; ++k)
        {
            const float fExpected = pCubic->ReadWrapped(prgfPositions[k]);
            EXPECT_EQ(std::memcmp(&prgfRead[k], &fExpected, sizeof fExpected), 0)
                << "four lanes, lane " << k << " at " << prgfPositions[k];
        }
        if (!bEight)
            continue;
        ReadEightInRow(*pCubic, prgfPositions, prgiIndices, prgfRead);
        for (int k = 0; k < 8; ++k)
        {
            const float fExpected = pCubic->ReadWrapped(prgfPositions[k]);
            EXPECT_EQ(std::memcmp(&prgfRead[k], &fExpected, sizeof fExpected), 0)
                << "eight lanes, lane " << k << " at " << prgfPositions[k];
        }
    }
}

TEST(Interpolator, EmptyAndOneSampleBuffersStayInside)
{
    std::vector<float> empty;
    std::vector<float> one{0.75f};
    for (int iType : {0, 1, 2})
    {
        auto pEmpty = Make(iType, empty);
        EXPECT_EQ(pEmpty->ReadWrapped(1.5f), 0.0f);
        EXPECT_EQ(pEmpty->ReadZeroPadded(0.0f), 0.0f);
        auto pOne = Make(iType, one);
        EXPECT_FLOAT_EQ(pOne->ReadWrapped(0.0f), 0.75f) << iType;
        EXPECT_FLOAT_EQ(pOne->ReadWrapped(0.5f), 0.75f) << iType;
        EXPECT_FLOAT_EQ(pOne->ReadWrapped(7.25f), 0.75f) << iType;
    }
}

TEST(Tuner, StandardTuningOfTheEnginePitchUnit)
{
    std::unique_ptr<CTuner> pTuner(CreateTuner(0));
    ASSERT_NE(pTuner, nullptr);
    EXPECT_EQ(CreateTuner(1), nullptr);
    const float fRelative = 1.5e-4f;
    EXPECT_NEAR(pTuner->PitchToFrequency(0.0f), 659.2551f, 659.2551f * fRelative);
    EXPECT_NEAR(pTuner->PitchToFrequency(-1.0f), 16.3516f, 16.3516f * fRelative);
    EXPECT_NEAR(pTuner->PitchToRatio(0.0f), 1.0f, fRelative);
    EXPECT_NEAR(pTuner->PitchToRatio(0.1875f), 2.0f, 2.0f * fRelative);
    // One semitone is a pitch step of 1/64.
    EXPECT_NEAR(pTuner->PitchToRatio(1.0f / 64.0f), std::pow(2.0f, 1.0f / 12.0f), fRelative);
}

TEST(Tuner, FastPowerOfTwoStaysWithinItsErrorAndNormalAtTheEnds)
{
    for (float x = -20.0f; x <= 20.0f; x += 0.013f)
    {
        const float fExact = std::exp2(x);
        ASSERT_NEAR(FastPowerOfTwo(x), fExact, fExact * 1.51e-4f) << x;
    }
    EXPECT_EQ(FastPowerOfTwo(0.0f), 1.0f);
    // Beyond the float exponent range the result stays a finite, normal value.
    for (float x : {-1000.0f, -130.0f, -126.0f})
    {
        EXPECT_TRUE(std::isnormal(FastPowerOfTwo(x))) << x;
        EXPECT_LE(FastPowerOfTwo(x), 1.2e-38f) << x;
    }
    for (float x : {127.0f, 200.0f, 1e30f})
    {
        EXPECT_TRUE(std::isfinite(FastPowerOfTwo(x))) << x;
        EXPECT_GT(FastPowerOfTwo(x), 1e38f) << x;
    }
    EXPECT_TRUE(std::isnan(FastPowerOfTwo(std::nanf(""))));
}

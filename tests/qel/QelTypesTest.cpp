/*
 * Pins down the small numeric and string helpers: stepping a normalised value onto an integer
 * range and back, bounded string copying, and converting decibels to gain, including out-of-range,
 * NaN, null and zero-size input.
 */
#include "qel/core/qel_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

TEST(Steps, NormalisedToStepSharesTheRangeEqually)
{
    struct Case
    {
        float fValue;
        int iMin, iMax, iStep;
    };
    // The range is split into equal bins, one per step: 0..2 has bins meeting at 1/3 and 2/3, so
    // 0.33 gives 0 and 0.34 gives 1. For 3..6, 0.5 lands in the third of four bins, giving 5.
    // Negative, huge and NaN values clamp to an end, with NaN going to the minimum.
    const Case rgCases[] = {
        {0.0f, 0, 2, 0},  {0.33f, 0, 2, 0}, {0.34f, 0, 2, 1},  {0.67f, 0, 2, 2}, {1.0f, 0, 2, 2},
        {0.5f, 3, 6, 5},  {1.0f, 3, 6, 6},  {0.0f, -12, 12, -12}, {0.5f, -12, 12, 0}, {0.7f, 5, 5, 5},
        {-0.2f, 0, 2, 0}, {std::numeric_limits<float>::quiet_NaN(), 1, 4, 1}, {1e30f, 0, 2, 2},
    };
    for (const Case& c : rgCases)
        EXPECT_EQ(NormalisedToStep(c.fValue, c.iMin, c.iMax), c.iStep) << c.fValue << " over " << c.iMin << ".." << c.iMax;
}

TEST(Steps, StepToNormalisedMapsEveryStepBack)
{
    EXPECT_EQ(StepToNormalised(1, 0, 2), 0.5f);
    EXPECT_EQ(NormalisedToStep(StepToNormalised(1, 0, 2), 0, 2), 1);
    // StepToNormalised gives (step - min) / (max - min), so 1 over 0..2 is 0.5. The loop checks
    // that each of the 25 steps of 0..24 lands back in its own bin.
    for (int iStep = 0; iStep <= 24; ++iStep)
        EXPECT_EQ(NormalisedToStep(StepToNormalised(iStep, 0, 24), 0, 24), iStep);
    // A one-value range has no width to divide by.
    EXPECT_EQ(StepToNormalised(3, 3, 3), 0.0f);
}

TEST(SafeStringCopy, TruncatesAndAlwaysTerminates)
{
    char sz[8];
    std::memset(sz, 'x', sizeof sz);
    // With room for 8 chars, 7 are copied plus the terminator, and the returned pointer sits on
    // that terminator.
    char* pchEnd = SafeStringCopy(sz, "abcdefghij", 8);
    EXPECT_STREQ(sz, "abcdefg");
    EXPECT_EQ(pchEnd, sz + 7);

    pchEnd = SafeStringCopy(sz, "ab", 8);
    EXPECT_STREQ(sz, "ab");
    EXPECT_EQ(pchEnd, sz + 2);

    std::memset(sz, 'x', sizeof sz);
    // A zero size, a null source or a null destination returns nullptr. The buffer is left
    // untouched, as sz[0] still holding 'x' shows.
    EXPECT_EQ(SafeStringCopy(sz, "abc", 0), nullptr);
    EXPECT_EQ(SafeStringCopy(sz, nullptr, 8), nullptr);
    EXPECT_EQ(SafeStringCopy(nullptr, "abc", 8), nullptr);
    EXPECT_EQ(sz[0], 'x');

    // A size of 1 leaves room for the terminator alone.
    SafeStringCopy(sz, "abc", 1);
    EXPECT_STREQ(sz, "");
}

TEST(DecibelsToGain, PowerOfTenWithAFloorAtMinusSixty)
{
    // Gain is 10^(dB/20), so -20 dB gives 0.1. At or below -60 dB, and for NaN, the result is
    // exactly 0.
    EXPECT_EQ(DecibelsToGain(0.0f), 1.0f);
    EXPECT_EQ(DecibelsToGain(-20.0f), 0.1f);
    EXPECT_EQ(DecibelsToGain(20.0f), 10.0f);
    EXPECT_EQ(DecibelsToGain(-6.0f), static_cast<float>(std::pow(10.0, -0.3)));
    EXPECT_GT(DecibelsToGain(-59.9f), 0.0f);
    EXPECT_EQ(DecibelsToGain(-60.0f), 0.0f);
    EXPECT_EQ(DecibelsToGain(-90.0f), 0.0f);
    EXPECT_EQ(DecibelsToGain(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

/*
 * Checks FastSemitonesToRatio against fixed float results and against std::pow to a relative 2e-4
 * over −12.5 to 12.5 semitones, then the two balance gains at chosen positions.
 */
#include "Velto/dsp/PowerAndBalance.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FastSemitonesToRatio, TypicalValues)
{
    const struct
    {
        float fSemitones, fRatio;
    } cases[] = {{0.0f, 1.0f},         {12.0f, 2.0000002f},  {-12.0f, 0.50000006f},
                 {1.0f, 1.0596105f},   {7.0f, 1.4981972f},   {-7.0f, 0.66737431f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(FastSemitonesToRatio(c.fSemitones), c.fRatio) << c.fSemitones;
}

TEST(FastSemitonesToRatio, StaysNearThePowerOverTheGraphsRange)
{
    // x accumulates in float, so the points drift a little off exact hundredths.
    for (float x = -12.5f; x <= 12.5f; x += 0.01f)
    {
        const double fExact = std::pow(2.0, x / 12.0);
        ASSERT_NEAR(FastSemitonesToRatio(x) / fExact, 1.0, 2e-4) << x;
    }
}

TEST(Balance, GainsAcrossPositions)
{
    // Positions outside 0 to 1 are not clamped: 1.5 gives a negative left gain.
    const struct
    {
        float p, fLeft, fRight;
    } cases[] = {{0.5f, 1.0f, 1.0f},        {0.25f, 1.25f, 0.58333335f},    {0.0f, 1.3333334f, 0.0f},
                 {1.0f, 0.0f, 1.3333334f}, {1.5f, -1.6666667f, 1.0f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(BalanceLeftGain(c.p), c.fLeft) << c.p;
        EXPECT_FLOAT_EQ(BalanceRightGain(c.p), c.fRight) << c.p;
    }
    // The centre passes a signal bit for bit.
    EXPECT_EQ(0.7071f * BalanceLeftGain(0.5f), 0.7071f);
}

#pragma once

#include <cstdint>
#include <cstring>

// The ratio of x semitones, 2^(x/12), by a cubic fit of 2^r on the fraction
// added into the float's exponent; about 1e-4 relative error. Integer steps
// wrap instead of overflowing for inputs far outside the musical range.
inline float FastSemitonesToRatio(float fSemitones)
{
    const float kRoundingBias = 12582912.0f; // 1.5 * 2^23
    const float a = fSemitones / 12.0f;
    const float fBiased = (a - 0.5f) + kRoundingBias;
    std::uint32_t uBiased, uBias;
    std::memcpy(&uBiased, &fBiased, sizeof uBiased);
    std::memcpy(&uBias, &kRoundingBias, sizeof uBias);
    const std::int32_t b = static_cast<std::int32_t>(uBiased - uBias);
    const float r = a - static_cast<float>(b);
    const float q = ((0.079440236f * r + 0.22449434f) * r + 0.69606566f) * r + 1.0f;
    std::uint32_t uQ;
    std::memcpy(&uQ, &q, sizeof uQ);
    const std::uint32_t uResult = uQ + (static_cast<std::uint32_t>(b) << 23);
    float fResult;
    std::memcpy(&fResult, &uResult, sizeof fResult);
    return fResult;
}

// Gain constant of the balance: the float nearest 4/3, so that the centre
// position passes both signals at unity.
const float kBalanceGain = 1.3333334f;

// Gain of the left signal at position p (0 full left .. 1 full right).
inline float BalanceLeftGain(float p)
{
    return (1.0f - p * p) * kBalanceGain;
}

// Gain of the right signal at position p.
inline float BalanceRightGain(float p)
{
    const float q = 1.0f - p;
    return (1.0f - q * q) * kBalanceGain;
}

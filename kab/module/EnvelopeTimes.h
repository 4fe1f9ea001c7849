#pragma once

#include <climits>
#include <cmath>

// The number of whole samples a time of fMilliseconds lasts at fRate:
// int(rate × time × 0.001), with a negative or not-a-number product counting
// as no sample and a huge one held to the int range.
inline int MillisecondsToSamples(float fRate, float fMilliseconds)
{
    const double dSamples = static_cast<double>(fRate * fMilliseconds * 0.001f);
    if (!(dSamples > 0.0))
        return 0;
    return dSamples < static_cast<double>(INT_MAX) ? static_cast<int>(dSamples) : INT_MAX;
}

// The gain step per sample of a linear fade over fMilliseconds: 1 (a jump)
// for a time of 0 or without a sample rate.
inline float FadeStep(float fRate, float fMilliseconds)
{
    if (!(fMilliseconds > 0.0f) || !(fRate > 0.0f))
        return 1.0f;
    return 1.0f / (fMilliseconds / 1000.0f * fRate);
}

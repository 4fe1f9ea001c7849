/*
 * Conversions between normalised floats and integer steps, decibels and gain, and bounded C
 * strings, with TruncateToInt guarding every float-to-int cast against NaN and out-of-range
 * values.
 */
#include "qel/core/qel_types.h"

#include <climits>
#include <cmath>

int TruncateToInt(float fValue)
{
    if (std::isnan(fValue))
        return 0;
    // 2^31 is the first float above INT_MAX, and casting it or anything larger is undefined
    // behaviour.
    if (fValue >= 2147483648.0f)
        return INT_MAX;
    if (fValue <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(fValue);
}

int NormalisedToStep(float fValue, int iMin, int iMax)
{
    const float fSteps = static_cast<float>(iMax - iMin + 1);
    // For min 0 and max 3 there are 4 steps: v = 0.6 gives 2.4, which truncates to 2, and v = 1
    // gives 4, which is clamped to 3.
    const int iOffset = TruncateToInt(fSteps * fValue);
    // Each step owns an equal share of [0, 1]; v = 1 lands one past the last
    // step and belongs to max.
    if (iOffset > iMax - iMin)
        return iMax;
    if (iOffset < 0)
        return iMin;
    return iMin + iOffset;
}

float StepToNormalised(int iStep, int iMin, int iMax)
{
    if (iMax == iMin)
        return 0.0f;
    return static_cast<float>(iStep - iMin) / static_cast<float>(iMax - iMin);
}

char* SafeStringCopy(char* szDestination, const char* szSource, int cbSize)
{
    if (szDestination == nullptr || szSource == nullptr || cbSize <= 0)
        return nullptr;
    int i = 0;
    // Stopping at cbSize - 1 leaves room for the terminator. Returning its address lets a caller
    // append from there.
    for (; i < cbSize - 1 && szSource[i] != '\0'; ++i)
        szDestination[i] = szSource[i];
    szDestination[i] = '\0';
    return szDestination + i;
}

float DecibelsToGain(float fDecibels)
{
    // The negated test also sends NaN to 0.
    if (!(fDecibels > -60.0f))
        return 0.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(fDecibels) / 20.0));
}

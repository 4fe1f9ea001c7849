/*
 * Computes 2^x by putting an integer part i into the float exponent and approximating the fraction
 * with a cubic; also creates tuners.
 */
#include "kab/voice/CTuner.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "kab/voice/CTuner_Standard.h"

CTuner* CreateTuner(int iType)
{
    if (iType == 0)
        return new (std::nothrow) CTuner_Standard;
    return nullptr;
}

float FastPowerOfTwo(float x)
{
    // NaN passes through unchanged.
    if (x != x)
        return x;
    if (x < -126.0f)
        x = -126.0f;
    else if (x > 127.0f)
        x = 127.0f;
    // Adding 1.5 * 2^23 leaves the rounded integer in the low mantissa bits.
    const float fShifted = (x - 0.5f) + 12582912.0f;
    int32_t iShiftedBits;
    std::memcpy(&iShiftedBits, &fShifted, sizeof iShiftedBits);
    // For x = 1.3 the sum rounds 0.8 up to 1, so i = 1 and f = 0.3, giving m ≈ 1.231.
    const int32_t i = iShiftedBits - 0x4B400000;
    const float f = x - static_cast<float>(i);
    const float m = 1.0f + f * (0.69606566f + f * (0.22449434f + f * 0.07944024f));
    uint32_t uBits;
    std::memcpy(&uBits, &m, sizeof uBits);
    // Adding i to the exponent field multiplies m by 2^i.
    uBits += static_cast<uint32_t>(i) << 23;
    float fResult;
    std::memcpy(&fResult, &uBits, sizeof fResult);
    return fResult;
}

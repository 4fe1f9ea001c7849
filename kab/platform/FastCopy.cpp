/*
 * Copies bytes and fills floats with unaligned SSE2 moves, widest groups first, and copies samples
 * while masking every non-finite one to zero bits. A count of zero or less writes nothing, because
 * every loop test fails at once.
 */
#include "kab/platform/FastCopy.h"

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

void FastCopy(void* pDestination, const void* pSource, int cbBytes)
{
    unsigned char* pTo = static_cast<unsigned char*>(pDestination);
    const unsigned char* pFrom = static_cast<const unsigned char*>(pSource);
    // Groups of 64 bytes as four unaligned 16-byte moves, then single 16-byte
    // groups, then words and the last bytes.
    for (; cbBytes >= 64; cbBytes -= 64, pTo += 64, pFrom += 64)
    {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFrom));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFrom + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFrom + 32));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFrom + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pTo), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pTo + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pTo + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pTo + 48), d);
    }
    for (; cbBytes >= 16; cbBytes -= 16, pTo += 16, pFrom += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pTo),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFrom)));
    // Copying through memcpy keeps these word moves free of alignment and aliasing rules.
    for (; cbBytes >= 4; cbBytes -= 4, pTo += 4, pFrom += 4)
        std::memcpy(pTo, pFrom, 4);
    for (; cbBytes > 0; --cbBytes)
        *pTo++ = *pFrom++;
}

void FastFill(float* pDestination, float fValue, int cCount)
{
    const __m128 v = _mm_set1_ps(fValue);
    // Each group of 64 is sixteen stores of four floats. For example, a count of 83 runs one group
    // of 64, one group of 16 and three single stores.
    for (; cCount >= 64; cCount -= 64, pDestination += 64)
        for (int i = 0; i < 64; i += 4)
            _mm_storeu_ps(pDestination + i, v);
    for (; cCount >= 16; cCount -= 16, pDestination += 16)
        for (int i = 0; i < 16; i += 4)
            _mm_storeu_ps(pDestination + i, v);
    for (; cCount > 0; --cCount)
        *pDestination++ = fValue;
}

// A sample is not finite when its exponent bits are all set. Done on the bits,
// so finite values pass exactly.
namespace
{
const uint32_t kuExponent = 0x7f800000u;
}

void CopyFinite(float* pDestination, const float* pSource, int cCount)
{
    const __m128i exponent = _mm_set1_epi32(static_cast<int>(kuExponent));
    int i = 0;
    for (; i + 4 <= cCount; i += 4)
    {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSource + i));
        // A lane becomes all ones when its eight exponent bits are all set, as they are in every
        // infinity and NaN. The andnot then clears that lane to +0.0, and every other lane keeps
        // its bits.
        const __m128i nonFinite = _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDestination + i), _mm_andnot_si128(nonFinite, bits));
    }
    // The fewer than four samples left go one at a time. For example, a count of 10 runs 8 samples
    // on the vector lanes and 2 here.
    CopyFinitePlain(pDestination + i, pSource + i, cCount - i);
}

void CopyFinitePlain(float* pDestination, const float* pSource, int cCount)
{
    for (int i = 0; i < cCount; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, pSource + i, sizeof bits);
        // A denormal has no exponent bits set, so it passes unchanged. Only all-set exponents
        // become zero bits.
        bits = (bits & kuExponent) == kuExponent ? 0u : bits;
        std::memcpy(pDestination + i, &bits, sizeof bits);
    }
}

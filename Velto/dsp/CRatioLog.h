#pragma once

#include <cstdint>
#include <cstring>

// The natural logarithm of a transposition ratio from 1 to 2, in double
// precision and without a library call, for the compensation time that the
// transposer recomputes whenever its ratio moves.
//
// The ratio r is split as r = (1 + z) / c with c the reciprocal, rounded to
// 14 bits, of the table point nearest r (1 + i/128). r * c needs at most 38
// bits, so z = r * c - 1 is exact and |z| < 2^-7.9; ln r = -ln c + ln(1 + z),
// with -ln c tabled as a sum of two doubles and ln(1 + z) by its series to
// z^7. The error is within about an ulp of the exact logarithm.
class CRatioLog
{
public:
    // The table, built on the first call (not on the audio thread: the
    // transposer asks for it when it is made).
    static const CRatioLog& Instance();

    // ln r for r in [1, 2].
    double Log(float fRatio) const;

    // For each ratio r of 0.5 .. 2: fBase - fPerLog * Log(r), rounded to
    // float, or fBase for a ratio at or below 1; several ratios at a time,
    // every one with the same bits as one at a time. On AVX-512's lanes of
    // eight doubles where the processor has them, else on AVX2's four, else
    // on SSE2's two.
    void BaseLessLogs(const float* prgRatio, float fBase, double fPerLog, float* prgOut, int cCount) const;
    // The same on SSE2, which every x86-64 processor has.
    void BaseLessLogsTwoLanes(const float* prgRatio, float fBase, double fPerLog, float* prgOut, int cCount) const;
    // The same on AVX2; false, and nothing written, where the processor lacks it.
    bool BaseLessLogsFourLanes(const float* prgRatio, float fBase, double fPerLog, float* prgOut, int cCount) const;
    // The same on AVX-512, eight at a time and the rest on AVX2; false, and
    // nothing written, where the processor lacks it.
    bool BaseLessLogsEightLanes(const float* prgRatio, float fBase, double fPerLog, float* prgOut, int cCount) const;

private:
    static const int kcSteps = 128;
    // The bits of 1.0f.
    static const std::uint32_t kuOneBits = 0x3F800000u;

    struct Point
    {
        double fReciprocal; // c, 1 / (1 + i/128) to 14 bits
        double fLogHigh;    // -ln c, to double precision
        double fLogLow;     // -ln c less fLogHigh
    };

    CRatioLog();

    // The points, and a spare one after them that the wide lanes may load
    // along with the last.
    Point m_rgPoints[kcSteps + 2];
    bool m_bFourLanes;
    bool m_bEightLanes;
};

inline double CRatioLog::Log(float fRatio) const
{
    // The nearest table point, (r - 1) * 128 rounded, read from the float's
    // bits: from 1 up, they count 2^23 per unit.
    std::uint32_t uBits;
    std::memcpy(&uBits, &fRatio, sizeof uBits);
    const Point& point = m_rgPoints[(uBits - kuOneBits + (1u << 15)) >> 16];
    const double r = static_cast<double>(fRatio);
    const double z = r * point.fReciprocal - 1.0;
    // The series from z^2 on, its terms paired, and the table's high part
    // added to z early: the pieces are formed side by side, since the value
    // is needed soon after the ratio arrives.
    const double z2 = z * z;
    const double fSeries = (-1.0 / 2 + z * (1.0 / 3)) + z2 * (-1.0 / 4 + z * (1.0 / 5)) +
                           z2 * z2 * (-1.0 / 6 + z * (1.0 / 7));
    return (point.fLogHigh + z) + (point.fLogLow + z2 * fSeries);
}

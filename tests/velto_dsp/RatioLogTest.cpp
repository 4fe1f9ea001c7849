#include "Velto/dsp/CRatioLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const double kPerLog = 24.663034439086914;

float OneAtATime(const CRatioLog& log, float fBase, float fRatio)
{
    if (fRatio <= 1.0f)
        return fBase;
    return static_cast<float>(static_cast<double>(fBase) - kPerLog * log.Log(fRatio));
}
} // namespace

// Every lane form against Log one ratio at a time, bit for bit, for every
// float ratio from 0.5 to 2 (those at or below 1 give the base). The ratios
// come in a strided order, so that the lanes of a group read table points
// far apart, in calls of every length from 1 to 17, so that every count of
// ratios left over after the whole groups of four and of eight comes up many
// times.
TEST(RatioLog, LaneFormsMatchOneAtATimeForEveryRatio)
{
    const CRatioLog& log = CRatioLog::Instance();
    const float fLowest = 0.5f, fHighest = 2.0f;
    std::uint32_t uFirst, uLast;
    std::memcpy(&uFirst, &fLowest, sizeof uFirst);
    std::memcpy(&uLast, &fHighest, sizeof uLast);
    // Coprime with the count of ratios (97 * 257 * 673), so the walk meets each once.
    const std::uint64_t cRatios = uLast - uFirst + 1, nStride = 1000003;
    const int kcWindow = 4096;
    std::vector<float> vRatio(kcWindow), vExpected(kcWindow), vTwo(kcWindow), vFour(kcWindow), vEight(kcWindow);
    bool bFour = true, bEight = true;
    for (float fBase : {120.0f, 60.0f})
    {
        long cMismatches = 0;
        for (std::uint64_t iStart = 0; iStart < cRatios; iStart += kcWindow)
        {
            const int cWindow = static_cast<int>(std::min<std::uint64_t>(kcWindow, cRatios - iStart));
            for (int i = 0; i < cWindow; ++i)
            {
                const std::uint32_t uBits = uFirst + static_cast<std::uint32_t>((iStart + i) * nStride % cRatios);
                std::memcpy(&vRatio[i], &uBits, sizeof uBits);
                vExpected[i] = OneAtATime(log, fBase, vRatio[i]);
            }
            for (int i = 0, cCall = 1; i < cWindow; i += cCall, cCall = cCall % 17 + 1)
            {
                const int n = std::min(cCall, cWindow - i);
                log.BaseLessLogsTwoLanes(&vRatio[i], fBase, kPerLog, &vTwo[i], n);
                bFour = log.BaseLessLogsFourLanes(&vRatio[i], fBase, kPerLog, &vFour[i], n);
                bEight = log.BaseLessLogsEightLanes(&vRatio[i], fBase, kPerLog, &vEight[i], n);
            }
            for (int i = 0; i < cWindow; ++i)
            {
                std::uint32_t uExpected, uTwo, uFour, uEight;
                std::memcpy(&uExpected, &vExpected[i], sizeof uExpected);
                std::memcpy(&uTwo, &vTwo[i], sizeof uTwo);
                std::memcpy(&uFour, &vFour[i], sizeof uFour);
                std::memcpy(&uEight, &vEight[i], sizeof uEight);
                if ((uTwo != uExpected || (bFour && uFour != uExpected) || (bEight && uEight != uExpected))
                    && cMismatches++ < 5)
                    ADD_FAILURE() << "base " << fBase << ", ratio " << vRatio[i] << ": " << vExpected[i]
                                  << " one at a time, " << vTwo[i] << " on two lanes, " << vFour[i]
                                  << " on four, " << vEight[i] << " on eight";
            }
        }
        EXPECT_EQ(cMismatches, 0) << "base " << fBase;
    }
    if (!bFour)
        std::printf("This processor lacks AVX2: only the two-lane form was compared.\n");
    else if (!bEight)
        std::printf("This processor lacks AVX-512: the eight-lane form was not compared.\n");
}

// The forms write exactly the count they are given and nothing after it.
TEST(RatioLog, LaneFormsWriteOnlyTheirCount)
{
    const CRatioLog& log = CRatioLog::Instance();
    const float rgRatio[13] = {1.5f,  0.75f,  2.0f,  1.0f,  1.25f, 1.875f, 1.0000001f,
                               0.5f, 1.999f, 1.01f, 1.75f, 1.125f, 1.3f};
    for (int cCount = 0; cCount <= 13; ++cCount)
        for (int iForm = 0; iForm < 3; ++iForm)
        {
            std::vector<float> vOut(14, -7.0f);
            if (iForm == 0)
                log.BaseLessLogsTwoLanes(rgRatio, 120.0f, kPerLog, vOut.data(), cCount);
            else if (iForm == 1 && !log.BaseLessLogsFourLanes(rgRatio, 120.0f, kPerLog, vOut.data(), cCount))
                continue;
            else if (iForm == 2 && !log.BaseLessLogsEightLanes(rgRatio, 120.0f, kPerLog, vOut.data(), cCount))
                continue;
            for (int i = 0; i < 14; ++i)
                EXPECT_EQ(vOut[i], i < cCount ? OneAtATime(log, 120.0f, rgRatio[i]) : -7.0f)
                    << "form " << iForm << ", count " << cCount << ", place " << i;
        }
}

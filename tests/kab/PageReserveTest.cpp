// Long buffers taken from one reservation of pages: each lies on its own whole
// pages and reads as zeros, freeing one leaves the others' content, and a
// buffer the reservation cannot hold comes from the system.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kab/flow/CPageReserve.h"
#include "kab/flow/TrackedMalloc.h"

namespace
{
struct Taken
{
    float* pSamples;
    int cSamples;
};

bool ReadsAsZeros(const Taken& taken)
{
    for (int i = 0; i < taken.cSamples; ++i)
        if (taken.pSamples[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST(PageReserve, BuffersLieOnTheirOwnPagesAndAreFreedAlone)
{
    const int64_t kcbPage = CPageReserve::WholePages(1);
    ASSERT_GT(kcbPage, 0);
    // Lengths below, at and past a page, and one the reservation has no room
    // left for.
    const int rgcSamples[] = {1, static_cast<int>(kcbPage / 4), static_cast<int>(kcbPage / 4) + 1, 70000, 300};
    int64_t cbReserved = 0;
    for (int i = 0; i < 4; ++i)
        cbReserved += CPageReserve::WholePages(rgcSamples[i] * static_cast<int64_t>(sizeof(float)));
    CPageReserve reserve;
    ASSERT_TRUE(reserve.Reserve(cbReserved));
    std::vector<Taken> vTaken;
    for (int cSamples : rgcSamples)
    {
        float* pSamples = static_cast<float*>(reserve.Take(cSamples * static_cast<int>(sizeof(float))));
        ASSERT_NE(pSamples, nullptr) << cSamples;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pSamples) % static_cast<uintptr_t>(kcbPage), 0u) << cSamples;
        vTaken.push_back({pSamples, cSamples});
    }
    reserve.Release();
    // Every buffer reads as zeros, whole, before any is written: none
    // overlaps one written before it.
    for (size_t k = 0; k < vTaken.size(); ++k)
    {
        EXPECT_TRUE(ReadsAsZeros(vTaken[k])) << k;
        for (int i = 0; i < vTaken[k].cSamples; ++i)
            vTaken[k].pSamples[i] = static_cast<float>(k + 1);
    }
    // Freeing the second and the last leaves the others whole.
    for (size_t k : {size_t(1), vTaken.size() - 1})
        TrackedFreePages(vTaken[k].pSamples, vTaken[k].cSamples * static_cast<int>(sizeof(float)));
    for (size_t k : {size_t(0), size_t(2), size_t(3)})
    {
        for (int i = 0; i < vTaken[k].cSamples; ++i)
            ASSERT_EQ(vTaken[k].pSamples[i], static_cast<float>(k + 1)) << k << " at " << i;
        TrackedFreePages(vTaken[k].pSamples, vTaken[k].cSamples * static_cast<int>(sizeof(float)));
    }
}

TEST(PageReserve, EmptyOrReleasedReserveAsksTheSystemAndRefusesNoSize)
{
    CPageReserve reserve;
    EXPECT_EQ(reserve.Take(0), nullptr);
    EXPECT_EQ(reserve.Take(-4), nullptr);
    ASSERT_TRUE(reserve.Reserve(0));
    ASSERT_TRUE(reserve.Reserve(4096));
    reserve.Release();
    const Taken taken{static_cast<float*>(reserve.Take(1000 * static_cast<int>(sizeof(float)))), 1000};
    ASSERT_NE(taken.pSamples, nullptr);
    EXPECT_TRUE(ReadsAsZeros(taken));
    TrackedFreePages(taken.pSamples, taken.cSamples * static_cast<int>(sizeof(float)));
}

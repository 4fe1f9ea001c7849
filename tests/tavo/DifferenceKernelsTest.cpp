#include "tavo/pitch/DifferenceKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// A window of exactly the detector's size, with magnitudes spread over many
// octaves so that adding the squares in any other order changes the sums.
std::vector<float> RandomWindow(int nSize, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_int_distribution<int> octave(-12, 12);
    std::vector<float> v(nSize);
    for (float& s : v)
        s = std::ldexp(value(random), octave(random));
    return v;
}

// The four partial sums of one lag over the samples from jBegin, started
// from prgStart (or zero), then added ((p0 + p1) + p2) + p3.
float PlainDifference(const float* x, int nHalf, int iLag, int jBegin = 0, const float* prgStart = nullptr,
                      float* prgPartial = nullptr)
{
    float p[4] = {0, 0, 0, 0};
    if (prgStart != nullptr)
        std::memcpy(p, prgStart, sizeof p);
    for (int j = jBegin; j < nHalf; ++j)
    {
        const float diff = x[j] - x[j + iLag];
        p[j % 4] += diff * diff;
    }
    if (prgPartial != nullptr)
        std::memcpy(prgPartial, p, sizeof p);
    return ((p[0] + p[1]) + p[2]) + p[3];
}

// Half lengths with and without a multiple of eight or four; each window is
// exactly twice as long, the shortest window with that half.
const int krgBlockHalves[] = {9, 12, 13, 500, 509, 510, 512};

// The first lags of the blocks to compute: every block, and the last lag
// possible, which reads the window's last sample.
std::vector<int> BlockStarts(int nHalf)
{
    std::vector<int> v;
    for (int iFirstLag = 1; iFirstLag + kDifferenceBlockLags - 1 < nHalf; iFirstLag += kDifferenceBlockLags)
        v.push_back(iFirstLag);
    v.push_back(nHalf - kDifferenceBlockLags);
    return v;
}

// Carried windows: the half length (a multiple of four) and the steady push.
struct CarriedCase
{
    int nHalf;
    int nShift;
};
const CarriedCase krgCarriedCases[] = {{512, 256}, {512, 300}, {500, 252}, {500, 496}, {12, 8}, {16, 8}};

// Carried sums as the detector keeps them, four per lag: either random, to
// show where each lane goes, or none.
std::vector<float> RandomSums(int cLags, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sum(0.0f, 64.0f);
    std::vector<float> v(4 * cLags);
    for (float& s : v)
        s = sum(random);
    return v;
}
} // namespace

TEST(DifferenceKernels, WindowsTellTheSummationOrderApart)
{
    // One running sum instead of four partial sums must give other bits for
    // most lags, or the comparisons below could not see a wrong order.
    const int nHalf = 512;
    const std::vector<float> x = RandomWindow(2 * nHalf, 1);
    int cDiffering = 0;
    for (int iLag = 1; iLag < nHalf; ++iLag)
    {
        float fSequential = 0.0f;
        for (int j = 0; j < nHalf; ++j)
            fSequential += (x[j] - x[j + iLag]) * (x[j] - x[j + iLag]);
        cDiffering += Bits(fSequential) != Bits(PlainDifference(x.data(), nHalf, iLag)) ? 1 : 0;
    }
    EXPECT_GT(cDiffering, nHalf / 2);
}

TEST(DifferenceKernels, SseBlocksAndLeftoverLagsMatchThePlainSums)
{
    const DifferenceKernels& sse = SseDifferenceKernels();
    for (int nHalf : krgBlockHalves)
    {
        const std::vector<float> x = RandomWindow(2 * nHalf, nHalf);
        for (int iFirstLag : BlockStarts(nHalf))
        {
            float rgOut[kDifferenceBlockLags];
            sse.pBlock(x.data(), nHalf, iFirstLag, rgOut);
            for (int k = 0; k < kDifferenceBlockLags; ++k)
                ASSERT_EQ(Bits(rgOut[k]), Bits(PlainDifference(x.data(), nHalf, iFirstLag + k)))
                    << "half " << nHalf << " lag " << iFirstLag + k;
        }
        // The lags after the last whole block, up to the last lag.
        for (int cLags = 1; cLags < kDifferenceBlockLags && cLags < nHalf; ++cLags)
        {
            float rgOut[kDifferenceBlockLags];
            DifferenceLags(x.data(), nHalf, nHalf - cLags, cLags, rgOut);
            for (int k = 0; k < cLags; ++k)
                ASSERT_EQ(Bits(rgOut[k]), Bits(PlainDifference(x.data(), nHalf, nHalf - cLags + k)))
                    << "half " << nHalf << " lag " << nHalf - cLags + k;
        }
    }
}

TEST(DifferenceKernels, SseCarriedSumsMatchThePlainSums)
{
    const DifferenceKernels& sse = SseDifferenceKernels();
    for (const CarriedCase& c : krgCarriedCases)
    {
        const std::vector<float> x = RandomWindow(2 * c.nHalf, c.nHalf + c.nShift);
        const int jBegin = c.nHalf - c.nShift;
        for (const bool bCarriedIn : {false, true})
        {
            // Whole blocks through the kernel, the rest as leftover lags.
            std::vector<float> vSums = RandomSums(c.nHalf - 1, c.nShift);
            const std::vector<float> vIn = vSums;
            for (int iFirstLag = 1; iFirstLag < c.nHalf; iFirstLag += kDifferenceBlockLags)
            {
                const int cLags = std::min(kDifferenceBlockLags, c.nHalf - iFirstLag);
                float* prgSums = vSums.data() + 4 * (iFirstLag - 1);
                const float* prgIn = bCarriedIn ? prgSums : nullptr; // read and written in place
                float rgOut[kDifferenceBlockLags];
                if (cLags == kDifferenceBlockLags)
                    sse.pCarried(x.data(), c.nHalf, iFirstLag, jBegin, c.nShift, prgIn, prgSums, rgOut);
                else
                    DifferenceCarriedLags(x.data(), c.nHalf, iFirstLag, cLags, jBegin, c.nShift, prgIn, prgSums, rgOut);
                for (int k = 0; k < cLags; ++k)
                {
                    const int iLag = iFirstLag + k;
                    float rgCarry[4];
                    PlainDifference(x.data(), c.nHalf, iLag, c.nShift, nullptr, rgCarry);
                    const float fExpected = bCarriedIn
                                                ? PlainDifference(x.data(), c.nHalf, iLag, jBegin, &vIn[4 * (iLag - 1)])
                                                : PlainDifference(x.data(), c.nHalf, iLag);
                    ASSERT_EQ(Bits(rgOut[k]), Bits(fExpected)) << "half " << c.nHalf << " shift " << c.nShift
                                                               << " lag " << iLag << " carried in " << bCarriedIn;
                    for (int i = 0; i < 4; ++i)
                        ASSERT_EQ(Bits(vSums[4 * (iLag - 1) + i]), Bits(rgCarry[i]))
                            << "half " << c.nHalf << " shift " << c.nShift << " lag " << iLag << " partial " << i;
                }
            }
        }
    }
}

// A window of the edges a difference meets: signed zeros, denormals, and
// values whose difference overflows to infinity; a fused difference must
// round, and sign its zeros, as the subtraction does.
static std::vector<float> EdgeWindow(int nSize, unsigned seed)
{
    static const float krgEdges[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-40f, -3e-39f, 3e38f, -3e38f, 1.0f, -1.0f};
    std::vector<float> v = RandomWindow(nSize, seed);
    std::mt19937 random(seed);
    for (float& s : v)
        if (random() % 2 == 0)
            s = krgEdges[random() % (sizeof krgEdges / sizeof krgEdges[0])];
    return v;
}

// The wider kernels must give exactly the SSE kernels' bits, for every value
// they return and every sum they keep.
TEST(DifferenceKernels, WideKernelsGiveTheSseBits)
{
    const DifferenceKernels* pAvx = AvxDifferenceKernels();
    if (pAvx == nullptr)
        GTEST_SKIP() << "this processor has no AVX";
    const DifferenceKernels* pAvxFma = AvxFmaDifferenceKernels();
    const DifferenceKernels* pAvx512 = Avx512DifferenceKernels();
    EXPECT_EQ(&FastestDifferenceKernels(), pAvx512 != nullptr ? pAvx512 : pAvxFma != nullptr ? pAvxFma : pAvx);
    const DifferenceKernels& sse = SseDifferenceKernels();

    for (const DifferenceKernels* pWide : {pAvx, pAvxFma, pAvx512})
    {
        if (pWide == nullptr)
            continue;
        const char* szSet = pWide == pAvx ? "AVX" : pWide == pAvxFma ? "AVX with FMA" : "AVX-512";
        for (int nHalf : krgBlockHalves)
            for (unsigned seed = 1; seed <= 3; ++seed)
            {
                const std::vector<float> x = RandomWindow(2 * nHalf, 100 * nHalf + seed);
                for (int iFirstLag : BlockStarts(nHalf))
                {
                    float rgSse[kDifferenceBlockLags], rgWide[kDifferenceBlockLags];
                    sse.pBlock(x.data(), nHalf, iFirstLag, rgSse);
                    pWide->pBlock(x.data(), nHalf, iFirstLag, rgWide);
                    for (int k = 0; k < kDifferenceBlockLags; ++k)
                        ASSERT_EQ(Bits(rgWide[k]), Bits(rgSse[k]))
                            << szSet << " half " << nHalf << " lag " << iFirstLag + k;
                }
            }

        for (const CarriedCase& c : krgCarriedCases)
            for (unsigned seed = 1; seed <= 4; ++seed)
            {
                // The last seed's window is made of edges.
                const unsigned windowSeed = 1000 * c.nHalf + c.nShift + seed;
                const std::vector<float> x =
                    seed == 4 ? EdgeWindow(2 * c.nHalf, windowSeed) : RandomWindow(2 * c.nHalf, windowSeed);
                const int jBegin = c.nHalf - c.nShift;
                for (const bool bCarriedIn : {false, true})
                {
                    // Each set reads and writes its own copy of the sums in place.
                    std::vector<float> vSse = RandomSums(c.nHalf - 1, seed), vWide = vSse;
                    for (int iFirstLag = 1; iFirstLag + kDifferenceBlockLags - 1 < c.nHalf;
                         iFirstLag += kDifferenceBlockLags)
                    {
                        float* prgSse = vSse.data() + 4 * (iFirstLag - 1);
                        float* prgWide = vWide.data() + 4 * (iFirstLag - 1);
                        float rgSse[kDifferenceBlockLags], rgWide[kDifferenceBlockLags];
                        sse.pCarried(x.data(), c.nHalf, iFirstLag, jBegin, c.nShift, bCarriedIn ? prgSse : nullptr,
                                     prgSse, rgSse);
                        pWide->pCarried(x.data(), c.nHalf, iFirstLag, jBegin, c.nShift,
                                        bCarriedIn ? prgWide : nullptr, prgWide, rgWide);
                        for (int k = 0; k < kDifferenceBlockLags; ++k)
                            ASSERT_EQ(Bits(rgWide[k]), Bits(rgSse[k]))
                                << szSet << " half " << c.nHalf << " shift " << c.nShift << " lag " << iFirstLag + k
                                << " carried in " << bCarriedIn << " seed " << seed;
                    }
                    for (size_t i = 0; i < vSse.size(); ++i)
                        ASSERT_EQ(Bits(vWide[i]), Bits(vSse[i]))
                            << szSet << " half " << c.nHalf << " shift " << c.nShift << " sum " << i << " seed " << seed;
                }
            }
    }
}

// A pair kernel gives the bits of two SSE calls on the blocks it covers, for
// the values and the sums, from every block start where the pair fits and
// from the last lags possible, where its loads end at the window's last sample.
TEST(DifferenceKernels, PairKernelsGiveTheBitsOfTwoSseBlocks)
{
    const DifferenceKernels* pAvx512 = Avx512DifferenceKernels();
    if (pAvx512 == nullptr)
        GTEST_SKIP() << "this processor has no AVX-512";
    ASSERT_NE(pAvx512->pCarriedPair, nullptr);
    EXPECT_EQ(SseDifferenceKernels().pCarriedPair, nullptr);
    const DifferenceKernels& sse = SseDifferenceKernels();
    const int cPairLags = 2 * kDifferenceBlockLags;

    for (const CarriedCase& c : krgCarriedCases)
    {
        std::vector<int> vStarts;
        for (int iFirstLag = 1; iFirstLag + cPairLags - 1 <= c.nHalf; iFirstLag += kDifferenceBlockLags)
            vStarts.push_back(iFirstLag);
        if (c.nHalf >= cPairLags)
            vStarts.push_back(c.nHalf - cPairLags + 1);
        for (unsigned seed = 1; seed <= 3; ++seed)
        {
            const unsigned windowSeed = 7000 * c.nHalf + c.nShift + seed;
            const std::vector<float> x =
                seed == 3 ? EdgeWindow(2 * c.nHalf, windowSeed) : RandomWindow(2 * c.nHalf, windowSeed);
            const int jBegin = c.nHalf - c.nShift;
            for (const bool bCarriedIn : {false, true})
                for (int iFirstLag : vStarts)
                {
                    const std::vector<float> vIn = RandomSums(cPairLags, seed + iFirstLag);
                    std::vector<float> vSse = vIn, vPair = vIn;
                    float rgSse[2 * kDifferenceBlockLags], rgPair[2 * kDifferenceBlockLags];
                    for (int iBlock = 0; iBlock < 2; ++iBlock)
                    {
                        float* prgSums = vSse.data() + 4 * kDifferenceBlockLags * iBlock;
                        sse.pCarried(x.data(), c.nHalf, iFirstLag + kDifferenceBlockLags * iBlock, jBegin, c.nShift,
                                     bCarriedIn ? prgSums : nullptr, prgSums, rgSse + kDifferenceBlockLags * iBlock);
                    }
                    pAvx512->pCarriedPair(x.data(), c.nHalf, iFirstLag, jBegin, c.nShift,
                                          bCarriedIn ? vPair.data() : nullptr, vPair.data(), rgPair);
                    for (int k = 0; k < cPairLags; ++k)
                        ASSERT_EQ(Bits(rgPair[k]), Bits(rgSse[k]))
                            << "half " << c.nHalf << " shift " << c.nShift << " lag " << iFirstLag + k
                            << " carried in " << bCarriedIn << " seed " << seed;
                    for (size_t i = 0; i < vSse.size(); ++i)
                        ASSERT_EQ(Bits(vPair[i]), Bits(vSse[i]))
                            << "half " << c.nHalf << " shift " << c.nShift << " first lag " << iFirstLag << " sum "
                            << i << " carried in " << bCarriedIn << " seed " << seed;
                }
        }
    }
}

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kab/module/SampleLoops.h"

namespace
{
const float kfInf = std::numeric_limits<float>::infinity();
const float kfNaN = std::numeric_limits<float>::quiet_NaN();

// Values where vector and scalar forms of an operation could part: not a
// number, infinities, the largest float, denormals, signed zeros and the
// thresholds of the near tests; the rest random.
std::vector<float> EdgeSamples(int cCount, unsigned uSeed)
{
    static const float kprgfEdges[] = {kfNaN,   kfInf,   -kfInf, FLT_MAX, -FLT_MAX, 1e-40f, -1e-40f,
                                       0.0f,    -0.0f,   1e-6f,  -1e-6f,  1.0f,     1.000001f, 0.5f};
    std::mt19937 random(uSeed);
    std::uniform_real_distribution<float> uniform(-3.0f, 3.0f);
    std::vector<float> v(static_cast<size_t>(cCount));
    for (float& f : v)
        f = random() % 3 == 0 ? kprgfEdges[random() % (sizeof kprgfEdges / sizeof kprgfEdges[0])] : uniform(random);
    return v;
}

// The same bits, or both not a number: where both operands of an addition or
// multiplication are not numbers, the processor returns the first one's bits,
// and which operand comes first is the compiler's choice for each loop it
// builds (a blend of -inf and not-a-number gives either sign).
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Runs a kernel of three inputs both ways over every length up to 40 and some
// whole blocks, into a separate buffer and in place over input 0, and checks
// that each sample has the same bits, and that the cursor ends past them and
// nothing beyond them is written.
template <class FMake>
void CheckAgainstPlainForm(FMake fnMake)
{
    std::vector<int> vLengths;
    for (int c = 0; c <= 40; ++c)
        vLengths.push_back(c);
    vLengths.insert(vLengths.end(), {63, 64, 255, 256});
    for (int cCount : vLengths)
    {
        const unsigned uSeed = static_cast<unsigned>(cCount);
        const std::vector<float> vA = EdgeSamples(cCount, uSeed);
        const std::vector<float> vB = EdgeSamples(cCount, uSeed + 1000);
        const std::vector<float> vC = EdgeSamples(cCount, uSeed + 2000);
        std::vector<float> vExpected(static_cast<size_t>(cCount) + 1, 777.0f);
        float* pCursor = vExpected.data();
        WriteSamplesInOrder(pCursor, cCount, fnMake(vA.data(), vB.data(), vC.data()));

        // Each form the processor has: the baseline, AVX2 and the one
        // WriteSamples picks.
        for (int iForm = 0; iForm < 3; ++iForm)
        {
            const auto fnWrite = [&](float*& pTo, const float* pFrom) {
                const auto fnSample = fnMake(pFrom, vB.data(), vC.data());
                if (iForm == 0)
                    WriteSamplesBaseline(pTo, cCount, fnSample);
                else if (iForm == 1)
                    return WriteSamplesAvx2(pTo, cCount, fnSample);
                else
                    WriteSamples(pTo, cCount, fnSample);
                return true;
            };
            std::vector<float> vActual(static_cast<size_t>(cCount) + 1, 777.0f);
            pCursor = vActual.data();
            if (!fnWrite(pCursor, vA.data()))
                continue;
            ASSERT_EQ(pCursor, vActual.data() + cCount) << "form " << iForm;
            std::vector<float> vInPlace = vA;
            vInPlace.push_back(777.0f);
            pCursor = vInPlace.data();
            fnWrite(pCursor, vInPlace.data());
            for (int i = 0; i <= cCount; ++i)
            {
                ASSERT_TRUE(SameBits(vActual[i], vExpected[i]))
                    << "form " << iForm << ", length " << cCount << " sample " << i << ": " << vActual[i]
                    << " against " << vExpected[i];
                ASSERT_TRUE(SameBits(vInPlace[i], vExpected[i]))
                    << "form " << iForm << ", in place, length " << cCount << " sample " << i;
            }
        }
    }
}
} // namespace

// The kinds of kernel the stateless modules write: branches that must keep
// their order of tests for not-a-number, sums in a fixed order, blends,
// selections, conversions to integers, divisions and integer arithmetic on a
// float's bits; on each form of the loop the processor has.
TEST(WriteSamples, EveryKindOfKernelMatchesThePlainFormToTheBit)
{
    CheckAgainstPlainForm([](const float* pA, const float* pB, const float*) {
        return [=](int i) {
            if (!(pA[i] > -1.0f))
                return -1.0f;
            return pA[i] < pB[i] ? pA[i] : pB[i];
        };
    });
    CheckAgainstPlainForm([](const float* pA, const float* pB, const float* pC) {
        return [=](int i) { return (pA[i] + 0.25f) + pB[i] + pC[i]; };
    });
    CheckAgainstPlainForm([](const float* pA, const float* pB, const float* pC) {
        return [=](int i) {
            const float p = Clamp01(pC[i] + 0.125f);
            return (1.0f - p) * pA[i] + p * pB[i];
        };
    });
    CheckAgainstPlainForm([](const float* pA, const float* pB, const float* pC) {
        return [=](int i) { return pC[i] > 0.5f ? pA[i] : pB[i] * 1.5f; };
    });
    CheckAgainstPlainForm([](const float* pA, const float*, const float*) {
        return [=](int i) {
            const float f = std::fabs(pA[i]) < 1e6f ? pA[i] : 0.0f;
            return f - static_cast<float>(static_cast<int32_t>(f));
        };
    });
    CheckAgainstPlainForm([](const float* pA, const float* pB, const float*) {
        return [=](int i) {
            const float q = pA[i] / 12.0f;
            uint32_t u;
            std::memcpy(&u, &q, sizeof u);
            const float fSteps = std::fabs(pB[i]) < 8.0f ? pB[i] * 3.0f : 0.0f;
            u += static_cast<uint32_t>(static_cast<int32_t>(fSteps)) << 23;
            float f;
            std::memcpy(&f, &u, sizeof f);
            return f;
        };
    });
}

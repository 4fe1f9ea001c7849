#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kab/module/CDelayLine.h"
#include "kab/sample/CInterpolator.h"
#include "kab/sample/CInterpolator_4SampleCubic.h"

// The line's read ahead on each width of lanes against its plain form, and
// the plain form against reading each sample after writing the one before
// (Step): output bits, the answer whether the block could be read ahead, and
// the line's memory, which a read beside forgotten samples zeroes.
namespace
{
// How a line comes to its state through its own calls: cBefore samples
// written, a clear or none, cAfter samples written; then a block of cCount
// reads ahead, with a time input that is static or moves.
struct LineCase
{
    std::string sName;
    int cLength;
    int cBefore;
    bool bClear;
    int cAfter;
    int cCount;
    float fDelay;
    float fJitter;
};

// One line on its own memory, which starts out holding junk (what a line
// forgot), with the cubic reading it.
class CLineRig
{
public:
    CLineRig(const LineCase& c, uint32_t uSeed) : m_vMemory(static_cast<size_t>(c.cLength))
    {
        std::mt19937 rng(uSeed);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        for (float& f : m_vMemory)
            f = 100.0f + sample(rng);
        m_pCubic.reset(static_cast<CInterpolator_4SampleCubic*>(CreateInterpolator(2)));
        m_pCubic->SetBuffer(c.cLength, m_vMemory.data());
        m_Line.Attach(m_vMemory.data(), c.cLength);
        Write(rng, c.cBefore);
        if (c.bClear)
            m_Line.Clear();
        Write(rng, c.cAfter);
        for (int i = 0; i < c.cCount; ++i)
        {
            m_vInput.push_back(sample(rng));
            m_vTime.push_back(c.fDelay + c.fJitter * sample(rng));
        }
    }

    CDelayLine m_Line;
    std::vector<float> m_vMemory;
    std::unique_ptr<CInterpolator_4SampleCubic> m_pCubic;
    // The block's inputs and its time input in samples (1 ms each).
    std::vector<float> m_vInput;
    std::vector<float> m_vTime;

private:
    // Writes in blocks shorter than the line.
    void Write(std::mt19937& rng, int cSamples)
    {
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        while (cSamples > 0)
        {
            const int cBlock = std::min(cSamples, m_Line.GetLength() - 1);
            std::vector<float> vBlock(static_cast<size_t>(cBlock));
            for (float& f : vBlock)
                f = sample(rng);
            m_Line.WriteBlock(vBlock.data(), cBlock);
            cSamples -= cBlock;
        }
    }
};

enum ReadWidth
{
    rw_step,
    rw_one,
    rw_four,
    rw_eight
};

// The block's outputs and whether it was read ahead; the step form always is.
struct ReadResult
{
    bool bReadAhead;
    std::vector<float> vOut;
    std::vector<float> vMemory;
};

ReadResult Read(const LineCase& c, uint32_t uSeed, ReadWidth width)
{
    CLineRig rig(c, uSeed);
    const bool bStatic = c.fJitter == 0.0f;
    const CDelayLine::Times times = {rig.m_vTime.data(), 0.0f, 1.0f, bStatic};
    ReadResult result{true, std::vector<float>(static_cast<size_t>(c.cCount), -9.0f), {}};
    float* pOut = result.vOut.data();
    switch (width)
    {
    case rw_step:
        for (int i = 0; i < c.cCount; ++i)
            pOut[i] = rig.m_Line.Step(*rig.m_pCubic, rig.m_vInput[i], rig.m_vTime[bStatic ? 0 : i]);
        break;
    case rw_one:
        result.bReadAhead = rig.m_Line.ReadAheadOneLane(*rig.m_pCubic, times, pOut, c.cCount);
        break;
    case rw_four:
        result.bReadAhead = rig.m_Line.ReadAheadFourLanes(*rig.m_pCubic, times, pOut, c.cCount);
        break;
    case rw_eight:
        result.bReadAhead = rig.m_Line.ReadAheadEightLanes(*rig.m_pCubic, times, pOut, c.cCount);
        break;
    }
    // A block read ahead is written after its reads, as a module does.
    if (width != rw_step && result.bReadAhead)
        rig.m_Line.WriteBlock(rig.m_vInput.data(), c.cCount);
    result.vMemory = rig.m_vMemory;
    return result;
}

void ExpectSameBits(const std::vector<float>& vActual, const std::vector<float>& vExpected, const char* szWhat)
{
    ASSERT_EQ(vActual.size(), vExpected.size());
    for (size_t i = 0; i < vActual.size(); ++i)
        ASSERT_EQ(0, std::memcmp(&vActual[i], &vExpected[i], sizeof(float)))
            << szWhat << " " << i << ": " << vActual[i] << " against " << vExpected[i];
}

// Cases at the edges, and whether their block can be read ahead.
struct EdgeCase
{
    LineCase line;
    bool bReadAhead;
};
const EdgeCase krgEdgeCases[] = {
    // The write position crosses the line's end inside the fourth group of
    // four: the fifth carries the wrapped position.
    {{"four-lane groups carry the position over the end", 64, 50, false, 0, 20, 30.0f, 0.0f}, true},
    {{"eight-lane groups then four then one over the end", 64, 50, false, 0, 27, 33.25f, 0.0f}, true},
    {{"moving time over the end", 64, 130, false, 0, 22, 30.5f, 3.0f}, true},
    {{"cleared just before", 64, 100, true, 0, 16, 20.5f, 0.0f}, true},
    {{"cleared, some written since", 64, 90, true, 9, 12, 16.75f, 2.0f}, true},
    {{"reads beside the forgotten edge", 64, 100, true, 20, 12, 20.5f, 1.5f}, true},
    {{"full line", 1000, 2500, false, 0, 256, 300.25f, 40.0f}, true},
    {{"reads touch the block's writes", 64, 70, false, 0, 24, 10.0f, 0.0f}, false},
    {{"reads leave the line", 64, 70, false, 0, 24, 70.0f, 0.0f}, false},
};

// The edge cases, then random ones.
std::vector<LineCase> Cases()
{
    std::vector<LineCase> vCases;
    for (const EdgeCase& edge : krgEdgeCases)
        vCases.push_back(edge.line);
    std::mt19937 rng(391);
    auto pick = [&rng](int iLow, int iHigh) { return std::uniform_int_distribution<int>(iLow, iHigh)(rng); };
    for (int i = 0; i < 400; ++i)
    {
        const int cLength = pick(0, 3) == 0 ? pick(8, 40) : pick(41, 600);
        const int cCount = pick(1, std::min(cLength - 1, 256));
        // Mostly delays whose reads may miss the block's writes, else any
        // delay up to past the length.
        const float fDelay = pick(0, 3) > 0 && cCount + 4 < cLength - 2
                                 ? static_cast<float>(pick(4 * (cCount + 4), 4 * (cLength - 2))) * 0.25f
                                 : static_cast<float>(pick(0, 4 * cLength + 8)) * 0.25f;
        const float fJitter = pick(0, 2) == 0 ? 0.0f : static_cast<float>(pick(0, 16)) * 0.25f;
        vCases.push_back({"random " + std::to_string(i), cLength, pick(0, 3 * cLength), pick(0, 1) == 1,
                          pick(0, 1) == 0 ? 0 : pick(0, 2 * cLength), cCount, fDelay, fJitter});
    }
    return vCases;
}
} // namespace

TEST(DelayLineLanes, EveryWidthReadsAheadAsThePlainFormAndThatAsStepByStep)
{
    int cReadAhead = 0;
    uint32_t uSeed = 1;
    for (const LineCase& c : Cases())
    {
        SCOPED_TRACE(c.sName);
        ++uSeed;
        const ReadResult plain = Read(c, uSeed, rw_one);
        cReadAhead += plain.bReadAhead ? 1 : 0;
        if (plain.bReadAhead)
        {
            const ReadResult step = Read(c, uSeed, rw_step);
            ExpectSameBits(plain.vOut, step.vOut, "plain against step, sample");
            ExpectSameBits(plain.vMemory, step.vMemory, "plain against step, line sample");
        }
        std::vector<ReadWidth> vWidths = {rw_four};
        if (CDelayLine::HasEightLanes())
            vWidths.push_back(rw_eight);
        for (ReadWidth width : vWidths)
        {
            SCOPED_TRACE(width == rw_four ? "four lanes" : "eight lanes");
            const ReadResult lanes = Read(c, uSeed, width);
            ASSERT_EQ(lanes.bReadAhead, plain.bReadAhead);
            if (!plain.bReadAhead)
                continue;
            ExpectSameBits(lanes.vOut, plain.vOut, "sample");
            ExpectSameBits(lanes.vMemory, plain.vMemory, "line sample");
        }
    }
    // Both answers come often enough to matter.
    EXPECT_GT(cReadAhead, 100);
    EXPECT_LT(cReadAhead, 380);
}

// The edge cases that can be read ahead are, the others are not.
TEST(DelayLineLanes, EdgeCasesAreReadAheadWhereTheirReadsMissTheirWrites)
{
    for (const EdgeCase& edge : krgEdgeCases)
        EXPECT_EQ(Read(edge.line, 7, rw_one).bReadAhead, edge.bReadAhead) << edge.line.sName;
}

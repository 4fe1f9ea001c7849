#include "VeltoRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/LoopAdds.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_Delay.h"

namespace
{
enum LoopKey
{
    lk_sum = 20,
    lk_ratio,
    lk_transposer,
    lk_time,
    lk_timeMinusCompensation,
    lk_timeBounds,
    lk_delay,
    lk_filter,
    lk_cutoff,
    lk_feedback,
    lk_gain
};

// A transposing feedback loop as the product's Recursive line builds it: the
// input plus the filtered, scaled repeats is transposed, then delayed by a
// time less the transposer's compensation, so the delay's time comes from
// inside the loop. Its output is heard on probe 0.
class CRecursiveLoop : public VeltoRig
{
public:
    CRecursiveLoop(float fTimeMs, bool bTicked) : VeltoRig(1, 44100.0f)
    {
        CAudioStream& stream = Stream();
        RegisterLoopAdds(stream);
        m_pSum = Add<CModule_2Add>(bTicked ? tm_tickedAdd : tm_countingAdd, ct_pre, lk_sum);
        CTestSignal* pRatio = Add<CTestSignal>(tm_signal, ct_pre, lk_ratio);
        CTestConstant* pTime = Add<CTestConstant>(tm_constant, ct_pre, lk_time);
        CTestConstant* pCutoff = Add<CTestConstant>(tm_constant, ct_pre, lk_cutoff);
        CTestConstant* pGain = Add<CTestConstant>(tm_constant, ct_pre, lk_gain);
        m_pTransposer = Add<CModule_Velto>(vm_velto, ct_pre, lk_transposer);
        const bool bAdded = stream.AddModule(mt_2Subtract, ct_pre, lk_timeMinusCompensation) &&
                            stream.AddModule(mt_bounds, ct_pre, lk_timeBounds) &&
                            stream.AddModule(mt_delay, ct_pre, lk_delay) &&
                            stream.AddModule(mt_genFilter, ct_pre, lk_filter) &&
                            stream.AddModule(mt_2Multiply, ct_pre, lk_feedback);
        if (!bAdded || m_pSum == nullptr || pRatio == nullptr || pTime == nullptr || pCutoff == nullptr ||
            pGain == nullptr || m_pTransposer == nullptr)
            return;
        // A ratio sweeping around a fifth up, so the compensation moves.
        pRatio->m_fnSample = [](long n) { return 1.5f + 0.4f * std::sin(0.0005f * static_cast<float>(n)); };
        pTime->m_fValue = fTimeMs;
        pCutoff->m_fValue = 90.0f;
        pGain->m_fValue = 0.7f;
        const int krgConnections[][4] = {
            {kInletKey, 0, lk_sum, 0},
            {lk_feedback, 0, lk_sum, 1},
            {lk_sum, 0, lk_transposer, 0},
            {lk_ratio, 0, lk_transposer, 1},
            {lk_time, 0, lk_timeMinusCompensation, 0},
            {lk_transposer, 1, lk_timeMinusCompensation, 1},
            {lk_timeMinusCompensation, 0, lk_timeBounds, 0},
            {lk_transposer, 0, lk_delay, 0},
            {lk_timeBounds, 0, lk_delay, 1},
            {lk_delay, 0, lk_filter, 0},
            {lk_cutoff, 0, lk_filter, 1},
            {lk_filter, 0, lk_feedback, 0},
            {lk_gain, 0, lk_feedback, 1},
        };
        for (const auto& c : krgConnections)
            if (!stream.Connect(ct_pre, c[0], c[1], ct_pre, c[2], c[3]))
                return;
        Watch(0, lk_delay);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 1000};
        stream.SendMessage(ct_pre, lk_delay, prgiMessage);
        // The line is sized at the next change of rate.
        stream.SetSampleRate(48000.0f);
        Post({MakeEvent(0, ct_pre, lk_timeBounds, et_setUpperBound, 3900.0f),
              MakeEvent(0, ct_pre, lk_timeBounds, et_setLowerBound, 0.1f)});
        m_bBuilt = stream.Start();
    }

    bool IsBuilt() const { return m_bBuilt; }
    bool OnTheLoop() const { return m_pSum->GetZMode() && m_pTransposer->GetZMode(); }
    int Blocks() const { return BlocksOf(m_pSum); }

    // Noise bursts in host blocks of uneven lengths; a gain change inside
    // every third block cuts it into sub-blocks.
    void PlayBursts(int cBlocks)
    {
        const int krgcBlocks[] = {256, 100, 3, 256, 700, 1, 512};
        uint32_t uSeed = 12345;
        for (int k = 0; k < cBlocks; ++k)
        {
            const int cBlock = krgcBlocks[k % 7];
            if (k % 3 == 0 && cBlock > 40)
                Post({MakeEvent(37, ct_pre, lk_gain, et_setValue, 0.6f + 0.01f * static_cast<float>(k % 5))});
            SetInput(0, cBlock, [&](int i) {
                uSeed = uSeed * 1664525u + 1013904223u;
                const bool bBurst = (m_cPlayed + i) % 6000 < 900;
                return bBurst ? static_cast<float>(uSeed >> 8) / 16777216.0f - 0.5f : 0.0f;
            });
            Run(cBlock);
            m_cPlayed += cBlock;
        }
    }

private:
    CModule_2Add* m_pSum = nullptr;
    CModule_Velto* m_pTransposer = nullptr;
    long m_cPlayed = 0;
    bool m_bBuilt = false;
};
} // namespace

// Once the compensation is written ahead from the ratio alone, the time and
// then the delay's sub-block follow, and the whole loop computes in a row: the
// same samples as the loop ticked one by one. With a time that leaves the
// delay shorter than most sub-blocks the loop must tick them, and still
// agrees.
TEST(RecursiveLoop, RunsByBlockWithTheSamplesOfTheTickedLoop)
{
    const struct
    {
        std::string sName;
        float fTimeMs;
        bool bAllByBlock;
    } krgCases[] = {{"long time", 300.0f, true}, {"time under a sub-block", 102.0f, false}};
    for (const auto& c : krgCases)
    {
        // The grains draw from rand(): both loops start from the same seed.
        std::srand(7);
        CRecursiveLoop block(c.fTimeMs, false);
        ASSERT_TRUE(block.IsBuilt()) << c.sName;
        block.PlayBursts(120);
        std::srand(7);
        CRecursiveLoop ticked(c.fTimeMs, true);
        ASSERT_TRUE(ticked.IsBuilt()) << c.sName;
        ticked.PlayBursts(120);
        ASSERT_TRUE(block.OnTheLoop()) << c.sName;
        // Every sub-block of more than one sample, or only the few shorter
        // than the delay.
        const int cBlocks = block.Blocks();
        if (c.bAllByBlock)
            EXPECT_GT(cBlocks, 150) << c.sName;
        else
            EXPECT_LT(cBlocks, 50) << c.sName;
        const std::vector<float>& vOut = block.Heard(0);
        const std::vector<float>& vTicked = ticked.Heard(0);
        ASSERT_EQ(vOut.size(), vTicked.size()) << c.sName;
        double dEnergy = 0.0;
        for (size_t n = 0; n < vOut.size(); ++n)
        {
            ASSERT_EQ(vOut[n], vTicked[n]) << c.sName << " sample " << n;
            dEnergy += static_cast<double>(vOut[n]) * vOut[n];
        }
        EXPECT_GT(dEnergy, 1.0) << c.sName << ": the loop must carry the bursts";
    }
}

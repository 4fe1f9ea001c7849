#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/LoopAdds.h"
#include "SignalSources.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_2Add.h"
#include "kab/module/CModule_2Multiply.h"
#include "kab/module/CModule_Delay.h"

namespace
{

enum LoopKey
{
    lk_signal = 1,
    lk_time,
    lk_gain,
    lk_add,
    lk_delay,
    lk_multiply,
    lk_timeTap,
    lk_timeSum
};

// How the loop is built and fed.
struct LoopCase
{
    std::string sName;
    // The order in which the add, the delay and the multiply are added, which
    // decides their order in the run.
    std::vector<int> vAddOrder;
    std::function<float(long)> fnTime;
    SignalFlag timeFlag;
    // The gain is a constant module: 0 flags the multiply's output zero.
    float fGain;
    // The delay's time passes through an add that also reads the loop (with
    // gain 0), so the time is not there before the run.
    bool bTimeFromLoop;
    // Host block lengths, repeated; events at these offsets cut sub-blocks.
    std::vector<int> vBlocks;
    std::vector<int> vEventOffsets;
    // Host blocks at whose start the delay's input turns from the add to the
    // signal (the loop opens) or back.
    std::vector<int> vRewires = {};
};

// The product's repeat path at 1000 Hz: signal + gain x delayed -> delay
// (maximum 1000 ms) -> host output.
class CLoopRig
{
public:
    CLoopRig(const LoopCase& c, bool bTicked, std::function<float(long)> fnSignal) : m_Case(c)
    {
        CAudioStream& stream = m_Rig.Stream();
        RegisterLoopAdds(stream);
        CTestSignal* pSignal = m_Rig.Add<CTestSignal>(tm_signal, ct_post, lk_signal);
        CTestSignal* pTime = m_Rig.Add<CTestSignal>(tm_signal, ct_post, lk_time);
        m_pGain = m_Rig.Add<CTestConstant>(tm_constant, ct_post, lk_gain);
        if (pSignal == nullptr || pTime == nullptr || m_pGain == nullptr)
            return;
        pSignal->m_fnSample = std::move(fnSignal);
        pTime->m_fnSample = c.fnTime;
        pTime->m_Flag = c.timeFlag;
        m_pGain->m_fValue = c.fGain;
        for (int iKey : c.vAddOrder)
        {
            if (iKey == lk_add)
                m_pAdd = m_Rig.Add<CModule_2Add>(bTicked ? tm_tickedAdd : tm_countingAdd, ct_post, lk_add);
            else if (iKey == lk_delay)
                m_pDelay = m_Rig.Add<CModule_Delay>(mt_delay, ct_post, lk_delay);
            else if (!stream.AddModule(mt_2Multiply, ct_post, lk_multiply))
                return;
        }
        if (m_pAdd == nullptr || m_pDelay == nullptr)
            return;
        int iTime = lk_time;
        if (c.bTimeFromLoop)
        {
            if (!stream.AddModule(mt_2Multiply, ct_post, lk_timeTap) ||
                !stream.AddModule(tm_countingAdd, ct_post, lk_timeSum) ||
                !stream.Connect(ct_post, lk_delay, 0, ct_post, lk_timeTap, 0) ||
                !stream.Connect(ct_post, lk_time, 0, ct_post, lk_timeSum, 0) ||
                !stream.Connect(ct_post, lk_timeTap, 0, ct_post, lk_timeSum, 1))
                return;
            iTime = lk_timeSum;
        }
        if (!stream.Connect(ct_post, lk_signal, 0, ct_post, lk_add, 0) ||
            !stream.Connect(ct_post, lk_multiply, 0, ct_post, lk_add, 1) ||
            !stream.Connect(ct_post, lk_add, 0, ct_post, lk_delay, 0) ||
            !stream.Connect(ct_post, iTime, 0, ct_post, lk_delay, 1) ||
            !stream.Connect(ct_post, lk_delay, 0, ct_post, lk_multiply, 0) ||
            !stream.Connect(ct_post, lk_gain, 0, ct_post, lk_multiply, 1))
            return;
        m_Rig.MapOutput(0, lk_delay);
        int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 1000};
        stream.SendMessage(ct_post, lk_delay, prgiMessage);
        stream.SetSampleRate(1000.0f);
        stream.Start();
        m_bBuilt = true;
    }

    bool IsBuilt() const { return m_bBuilt; }

    // cPasses host blocks; the gain changes at the case's event offsets, so
    // sub-blocks end there too.
    std::vector<float> Run(int cPasses)
    {
        std::vector<float> vOut;
        for (int iPass = 0; iPass < cPasses; ++iPass)
        {
            const int cBlock = m_Case.vBlocks[m_iPass % m_Case.vBlocks.size()];
            std::vector<CEvent> vEvents;
            for (int iOffset : m_Case.vEventOffsets)
                if (iOffset < cBlock)
                    vEvents.push_back(MakeEvent(iOffset, ct_post, lk_gain, et_setValue,
                                                m_Case.fGain * (0.9f + 0.01f * static_cast<float>(m_iPass % 7))));
            const int iThisPass = static_cast<int>(m_iPass);
            const auto cRewires =
                std::count_if(m_Case.vRewires.begin(), m_Case.vRewires.end(), [&](int i) { return i <= iThisPass; });
            if (std::find(m_Case.vRewires.begin(), m_Case.vRewires.end(), iThisPass) != m_Case.vRewires.end())
            {
                CEvent connect =
                    MakeEvent(0, ct_post, lk_delay, et_connect, 0.0f, cRewires % 2 != 0 ? lk_signal : lk_add);
                connect.SetSourceChain(ct_post);
                vEvents.push_back(connect);
            }
            if (!vEvents.empty())
                m_Rig.Post(vEvents);
            m_Rig.Run(cBlock);
            vOut.insert(vOut.end(), m_Rig.Output(0).begin(), m_Rig.Output(0).end());
            ++m_iPass;
        }
        return vOut;
    }

    // Stretches the add has computed in a row so far.
    int Blocks() const { return BlocksOf(m_pAdd); }
    bool OnTheLoop()
    {
        return m_pAdd->GetZMode() && m_pDelay->GetZMode() && m_pGain != nullptr &&
               m_Rig.Stream().GetChain(ct_post)->FindModule(lk_multiply)->GetZMode();
    }

private:
    LoopCase m_Case;
    StreamRig m_Rig{0, 1};
    CModule_2Add* m_pAdd = nullptr;
    CModule_Delay* m_pDelay = nullptr;
    CTestConstant* m_pGain = nullptr;
    bool m_bBuilt = false;
    size_t m_iPass = 0;
};

float Music(long n)
{
    return 0.5f * std::sin(0.07f * static_cast<float>(n)) + 0.3f * std::cos(0.61f * static_cast<float>(n)) +
           (n % 97 == 0 ? 1.0f : 0.0f);
}

const std::vector<int> kvAddDelayMultiply = {lk_add, lk_delay, lk_multiply};
const std::vector<int> kvMultiplyDelayAdd = {lk_multiply, lk_delay, lk_add};
const std::vector<int> kvDelayAddMultiply = {lk_delay, lk_add, lk_multiply};

float Constant300(long)
{
    return 300.0f;
}
} // namespace

// An impulse into the loop comes back at D, 2D + 1, 3D + 2, ... samples: the
// loop adds one sample. With D longer than the sub-block the rest of every
// sub-block runs module by module, and every sample equals the ticked loop's.
TEST(FeedbackRunByBlock, ImpulseEchoesLikeTheTickedLoop)
{
    const LoopCase c{"impulse", kvAddDelayMultiply, Constant300, sf_static, 0.5f, false, {256}, {}};
    auto fnImpulse = [](long n) { return n == 0 ? 1.0f : 0.0f; };
    CLoopRig block(c, false, fnImpulse);
    CLoopRig ticked(c, true, fnImpulse);
    ASSERT_TRUE(block.IsBuilt() && ticked.IsBuilt());
    const std::vector<float> vOut = block.Run(20);
    ASSERT_TRUE(block.OnTheLoop());
    // Sub-blocks whose reads cross the line's end are ticked.
    EXPECT_GT(block.Blocks(), 10);
    const std::vector<float> vTicked = ticked.Run(20);
    for (size_t n = 0; n < vOut.size(); ++n)
        ASSERT_EQ(vOut[n], vTicked[n]) << n;
    float fEcho = 1.0f;
    for (int k = 1; k * 300 + (k - 1) < static_cast<int>(vOut.size()); ++k)
    {
        const int iEcho = k * 300 + (k - 1);
        EXPECT_NEAR(vOut[iEcho], fEcho, 1e-6f) << "echo " << k;
        EXPECT_NEAR(vOut[iEcho - 1], 0.0f, 1e-6f) << "before echo " << k;
        EXPECT_NEAR(vOut[iEcho + 1], 0.0f, 1e-6f) << "after echo " << k;
        fEcho *= 0.5f;
    }
}

// The same loop run by block where it can and ticked by the reference, bit for
// bit: every order of the run, uneven and short sub-blocks (events cut them),
// a time that moves, one that drops below the sub-block's length mid-stream
// (the loop must fall back to ticking), a zero-flagged multiply, and a time
// that comes from inside the loop (never by block).
TEST(FeedbackRunByBlock, GivesTheSamplesOfTheTickedLoop)
{
    const std::vector<int> kvUneven = {1, 2, 3, 255, 256, 17, 700, 64, 5};
    auto fnSweep = [](long n) { return 280.0f + 15.0f * std::sin(0.001f * static_cast<float>(n)); };
    // 300 ms over the first 30 blocks (15 x 356 samples), then 5 ms.
    auto fnDrop = [](long n) { return n < 5340 ? 300.0f : 5.0f; };
    struct Expectation
    {
        LoopCase c;
        bool bByBlock;
    };
    const Expectation krgCases[] = {
        {{"add delay multiply", kvAddDelayMultiply, Constant300, sf_static, 0.5f, false, {256}, {}}, true},
        {{"multiply delay add", kvMultiplyDelayAdd, Constant300, sf_static, 0.5f, false, {256}, {}}, true},
        {{"delay add multiply", kvDelayAddMultiply, Constant300, sf_static, -0.8f, false, {256}, {}}, true},
        {{"uneven", kvMultiplyDelayAdd, Constant300, sf_static, 0.7f, false, kvUneven, {0, 3, 100, 101}}, true},
        {{"moving time", kvAddDelayMultiply, fnSweep, sf_dynamic, 0.6f, false, kvUneven, {50}}, true},
        {{"time drops", kvDelayAddMultiply, fnDrop, sf_dynamic, 0.6f, false, {256, 100}, {}}, true},
        {{"zero gain", kvAddDelayMultiply, Constant300, sf_static, 0.0f, false, kvUneven, {}}, true},
        {{"time from the loop", kvAddDelayMultiply, Constant300, sf_static, 0.5f, true, {256}, {}}, false},
        {{"opened and closed", kvMultiplyDelayAdd, Constant300, sf_static, 0.7f, false, kvUneven, {}, {0, 9, 14, 20}},
         true},
    };
    for (const Expectation& e : krgCases)
    {
        CLoopRig block(e.c, false, Music);
        CLoopRig ticked(e.c, true, Music);
        ASSERT_TRUE(block.IsBuilt() && ticked.IsBuilt()) << e.c.sName;
        std::vector<float> vOut = block.Run(30);
        ASSERT_TRUE(block.OnTheLoop()) << e.c.sName;
        EXPECT_EQ(block.Blocks() > 0, e.bByBlock) << e.c.sName;
        const int cBlocksBefore = block.Blocks();
        const std::vector<float> vLater = block.Run(30);
        vOut.insert(vOut.end(), vLater.begin(), vLater.end());
        if (e.c.sName == "time drops")
        {
            EXPECT_EQ(block.Blocks(), cBlocksBefore) << "a 5 ms loop cannot run by block";
        }
        const std::vector<float> vTicked = ticked.Run(60);
        ASSERT_EQ(vOut.size(), vTicked.size());
        for (size_t n = 0; n < vOut.size(); ++n)
            ASSERT_EQ(vOut[n], vTicked[n]) << e.c.sName << " sample " << n;
    }
}

// A delay fed straight by its own output writes, at each sample, its output of
// the sample before; at a sub-block's first sample that is the last output of
// the sub-block before, although the delay has by then read its new sub-block
// ahead into the same buffer. With a time of 300 samples and every output
// carrying 1e-8, y[n] = y[n - 301] + 1e-8.
TEST(FeedbackRunByBlock, DelayFedByItselfWritesItsOutputOfTheStepBefore)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    CModule_Delay* pDelay = rig.Add<CModule_Delay>(mt_delay, ct_post, lk_delay);
    ASSERT_NE(pDelay, nullptr);
    ASSERT_TRUE(stream.Connect(ct_post, lk_delay, 0, ct_post, lk_delay, 0));
    rig.MapOutput(0, lk_delay);
    int32_t prgiMessage[2] = {CModule_Delay::mk_maxTime, 1000};
    stream.SendMessage(ct_post, lk_delay, prgiMessage);
    stream.SetSampleRate(1000.0f);
    stream.Start();
    rig.Post({MakeEvent(0, ct_post, lk_delay, et_setValue, 300.0f)});
    std::vector<float> vOut;
    const int krgcBlocks[] = {256, 100, 3, 256};
    for (int iPass = 0; iPass < 40; ++iPass)
    {
        rig.Run(krgcBlocks[iPass % 4]);
        vOut.insert(vOut.end(), rig.Output(0).begin(), rig.Output(0).end());
    }
    ASSERT_TRUE(pDelay->GetZMode());
    std::vector<float> vExpected(vOut.size());
    for (size_t n = 0; n < vOut.size(); ++n)
        vExpected[n] = (n >= 301 ? vExpected[n - 301] : 0.0f) + 1e-8f;
    for (size_t n = 0; n < vOut.size(); ++n)
        ASSERT_EQ(vOut[n], vExpected[n]) << n;
}

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "support/StreamRig.h"

static std::vector<int> OrderedKeys(CChain& chain)
{
    std::vector<int> vKeys;
    for (int i = 0; i < chain.GetOrderCount(); ++i)
        vKeys.push_back(chain.GetOrderedModule(i)->GetKey());
    return vKeys;
}

// Modules of the pre chain, marked through a probe of the post chain.
class ChainOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Rig.Add<CTestProbe>(tm_probe, ct_post, 100), nullptr);
        m_Rig.MapOutput(0, 100);
        m_Rig.Stream().Start();
    }
    CModule* Add(int iType, int iKey) { return m_Rig.Add<CModule>(iType, ct_pre, iKey); }
    void Connect(int iSource, int iDestination, int iInput = 0)
    {
        ASSERT_TRUE(m_Rig.Stream().Connect(ct_pre, iSource, 0, ct_pre, iDestination, iInput));
    }
    void Probe(int iSource)
    {
        ASSERT_TRUE(m_Rig.Stream().Connect(ct_pre, iSource, 0, ct_post, 100, 0));
    }
    CChain& Pre() { return *m_Rig.Stream().GetChain(ct_pre); }
    CTestProbe& ProbeModule() { return *m_Rig.Module<CTestProbe>(ct_post, 100); }

    StreamRig m_Rig{0, 1};
};

TEST_F(ChainOrderTest, ModulesRunAfterTheModulesThatFeedThem)
{
    Add(tm_copy, 3);
    Add(tm_copy, 2);
    Add(tm_ramp, 1);
    Connect(1, 2);
    Connect(2, 3);
    Probe(3);
    m_Rig.Run(8);
    EXPECT_EQ(OrderedKeys(Pre()), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(Pre().GetZMode());
    EXPECT_EQ(ProbeModule().m_vSamples, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ChainOrderTest, UnconnectedModulesRunInTheReverseOrderOfAddition)
{
    m_Rig.Add<CTestProbe>(tm_probe, ct_pre, 1);
    m_Rig.Add<CTestProbe>(tm_probe, ct_pre, 2);
    m_Rig.Run(8);
    EXPECT_EQ(OrderedKeys(Pre()), (std::vector<int>{2, 1}));
}

// A (adds 1 to B's output) and B (copies A) form a loop: both run in zmode; B
// reads A's sample of the same step, A reads B's sample of the step before.
TEST_F(ChainOrderTest, TwoModuleLoopRunsSampleBySampleWithOneSampleOfDelay)
{
    CModule* pA = Add(tm_add, 1);
    CModule* pB = Add(tm_copy, 2);
    Add(tm_constant, 3);
    Connect(2, 1, 0);
    Connect(3, 1, 1);
    Connect(1, 2, 0);
    Probe(2);
    m_Rig.Post({MakeEvent(0, ct_pre, 3, et_setValue, 1.0f)});
    m_Rig.Run(300);
    EXPECT_EQ(OrderedKeys(Pre()), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(pA->GetZMode());
    EXPECT_TRUE(pB->GetZMode());
    EXPECT_TRUE(Pre().GetZMode());
    const std::vector<float>& vOut = ProbeModule().m_vSamples;
    ASSERT_EQ(vOut.size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(vOut[i], static_cast<float>(i + 1)) << i;
    EXPECT_EQ(static_cast<CTestCopy*>(pB)->m_cTicks, 300);
    EXPECT_EQ(static_cast<CTestCopy*>(pB)->m_cProcessed, 0);
}

TEST_F(ChainOrderTest, UnmarkedModuleIsNeitherPreparedNorRunAndKeepsItsSamples)
{
    Add(tm_ramp, 1);
    CTestCopy* pCopy = static_cast<CTestCopy*>(Add(tm_copy, 2));
    Connect(1, 2);
    Probe(2);
    m_Rig.Run(16);
    EXPECT_EQ(pCopy->m_cPrepared, 1);
    EXPECT_EQ(pCopy->GetOutputBuffer(0)[15], 15.0f);

    m_Rig.Stream().Connect(0, 0, 0, ct_post, 100, 0);
    m_Rig.Run(16);
    m_Rig.Run(16);
    EXPECT_FALSE(pCopy->IsMarked());
    EXPECT_EQ(pCopy->m_cPrepared, 1);
    EXPECT_EQ(pCopy->m_cProcessed, 1);
    EXPECT_EQ(pCopy->GetOutputBuffer(0)[15], 15.0f);
    EXPECT_EQ(OrderedKeys(Pre()), (std::vector<int>{}));
}

TEST(ChainRebuild, DisabledChainRebuildsItsOrderOnlyWhenAJumpIsRequested)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    ASSERT_TRUE(stream.SetDynamicChainCount(1));
    rig.Add<CTestProbe>(tm_probe, ct_dynamic, 1);
    rig.MapOutput(0, 99);
    stream.Start();
    rig.Run(8);
    CChain& voice = *stream.GetChain(ct_dynamic);
    EXPECT_EQ(OrderedKeys(voice), (std::vector<int>{1}));

    rig.Add<CTestProbe>(tm_probe, ct_dynamic, 2);
    stream.MapOutput(0, 99, 0);
    rig.Run(8);
    EXPECT_EQ(OrderedKeys(voice), (std::vector<int>{1}));
    stream.RequestJump();
    rig.Run(8);
    EXPECT_EQ(OrderedKeys(voice), (std::vector<int>{2, 1}));
}

TEST(ChainEvents, ChainLevelEventsAndMissingKeys)
{
    CAudioStream stream;
    RegisterTestModules(stream);
    ASSERT_TRUE(stream.AddModule(tm_copy, ct_pre, 5));
    CChain& pre = *stream.GetChain(ct_pre);
    // What a clear leaves in the buffers: ClearSilencesWhatTheLongestSubBlockWrote.
    EXPECT_TRUE(pre.HandleEvent(MakeEvent(0, ct_pre, 5, et_clearOutputs)));
    EXPECT_FALSE(pre.HandleEvent(MakeEvent(0, ct_pre, 6, et_clearOutputs)));
    EXPECT_FALSE(pre.HandleEvent(MakeEvent(0, ct_pre, 6, et_setValue)));
    EXPECT_FALSE(pre.HandleEvent(MakeEvent(0, ct_pre, 5, et_setValue)));
    EXPECT_TRUE(pre.HandleEvent(MakeEvent(0, ct_pre, 0, et_setChainEnabled, 0.0f, 0)));
    EXPECT_FALSE(pre.IsEnabled());
}

// A clear zeros only what the longest sub-block so far can have written:
// after a long pass and a short one, every sample the long one wrote is
// silent again, and the rest of the buffer was never written.
TEST(ChainEvents, ClearSilencesWhatTheLongestSubBlockWrote)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    CTestRamp* pRamp = rig.Add<CTestRamp>(tm_ramp, ct_post, 99);
    ASSERT_NE(pRamp, nullptr);
    pRamp->m_fOffset = 1.0f;
    rig.MapOutput(0, 99);
    stream.Start();
    rig.Run(8);
    rig.Run(100);
    rig.Run(8);
    const float* pBuffer = pRamp->GetOutputBuffer(0);
    ASSERT_NE(pBuffer[99], 0.0f);
    EXPECT_TRUE(stream.GetChain(ct_post)->HandleEvent(MakeEvent(0, ct_post, 99, et_clearOutputs)));
    for (int i = 0; i < COutputManager::kcBufferSamples; ++i)
        ASSERT_EQ(pBuffer[i], 0.0f) << i;
}

// Nothing reads a module that feeds no output, so a clear that reaches it
// then may wait; once a new connection makes it read again, its consumers
// read silence, not the samples its buffer held before the clear.
TEST(ChainEvents, ClearOfAModuleNothingReadsSilencesItOnceRead)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    CTestInlet* pInlet = rig.Add<CTestInlet>(tm_inlet, ct_post, 10);
    ASSERT_NE(pInlet, nullptr);
    ASSERT_NE(rig.Add<CTestConstant>(tm_constant, ct_post, 11), nullptr);
    ASSERT_NE(rig.Add<CTestCopy>(tm_copy, ct_post, 99), nullptr);
    rig.MapOutput(0, 99);
    ASSERT_TRUE(stream.Connect(ct_post, 11, 0, ct_post, 99, 0));
    stream.Start();
    rig.Run(100);
    // What the inlet's buffer holds from before: a stale signal.
    std::fill(pInlet->GetOutputBuffer(0), pInlet->GetOutputBuffer(0) + COutputManager::kcBufferSamples, 9.0f);
    rig.Post({MakeEvent(0, ct_post, 10, et_clearOutputs)});
    rig.Run(8);
    ASSERT_TRUE(stream.Connect(ct_post, 10, 0, ct_post, 99, 0));
    for (int cSamples : {8, 100})
    {
        rig.Run(cSamples);
        EXPECT_EQ(rig.Output(0), std::vector<float>(static_cast<size_t>(cSamples), 0.0f)) << cSamples;
    }
}

TEST(ChainCapacity, RefusesThe257thModuleAndFindsTheFirstOfADuplicateKey)
{
    CAudioStream stream;
    RegisterTestModules(stream);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(stream.AddModule(tm_copy, ct_pre, i));
    EXPECT_FALSE(stream.AddModule(tm_copy, ct_pre, 256));
    CChain& post = *stream.GetChain(ct_post);
    ASSERT_TRUE(stream.AddModule(tm_copy, ct_post, 1));
    ASSERT_TRUE(stream.AddModule(tm_ramp, ct_post, 1));
    EXPECT_NE(dynamic_cast<CTestCopy*>(post.FindModule(1)), nullptr);
    EXPECT_EQ(post.GetModuleCount(), 2);
}

// A chain finds its modules by a table over a close run of keys and by a
// search otherwise: both must name the first module of a key (a copy; a later
// ramp under the same key is not found) and nothing for any other key, at
// either end of the run and beyond it.
TEST(ChainKeys, FindsEveryKeyAndNoOtherWhetherTheKeysAreCloseOrFarApart)
{
    const std::vector<std::vector<int>> vKeySets = {
        {10001, 10003, 10090, 10040},
        {-5, 3, 7},
        {0, 1 << 20, -(1 << 20), 5000},
        {INT32_MAX, INT32_MIN, 0},
    };
    for (const std::vector<int>& vKeys : vKeySets)
    {
        CAudioStream stream;
        RegisterTestModules(stream);
        for (int iKey : vKeys)
            ASSERT_TRUE(stream.AddModule(tm_copy, ct_pre, iKey));
        ASSERT_TRUE(stream.AddModule(tm_ramp, ct_pre, vKeys.front()));
        const CChain& pre = *stream.GetChain(ct_pre);
        for (int iKey : vKeys)
        {
            const CModule* pFound = pre.FindModule(iKey);
            ASSERT_NE(dynamic_cast<const CTestCopy*>(pFound), nullptr) << iKey;
            EXPECT_EQ(pFound->GetKey(), iKey);
            for (int64_t iStep : {-1, 1, -4096, 4096})
            {
                const int64_t iOther = iKey + iStep;
                if (iOther < INT32_MIN || iOther > INT32_MAX ||
                    std::find(vKeys.begin(), vKeys.end(), iOther) != vKeys.end())
                    continue;
                EXPECT_EQ(pre.FindModule(static_cast<int>(iOther)), nullptr) << iOther;
            }
        }
    }
}

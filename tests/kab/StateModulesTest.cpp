/*
 * Checks the two state modules. The transport-state module publishes tempo, sixteenth length, play
 * and record flags and sample rate as static outputs. The chain-state module gives its chain's
 * index and the layer of the last voice allocation, with -2 in the pre chain and -1 in the post
 * chain. Dynamic-chain values are read on host outputs through copy modules in the post chain.
 * Both modules are also checked for their registration and for returning false on value, gate and
 * size events.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "KernelRig.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_ChainState.h"
#include "kab/module/CModule_State.h"
#include "support/ModuleRegistration.h"

TEST(TransportState, PublishesTempoSixteenthsTransportAndRateAsStaticValues)
{
    struct Row
    {
        float fTempo;
        bool bPlaying;
        bool bRecording;
        float fRate;
        float prgfExpected[5];
    };
    // The second expected value is 15000 / tempo, one sixteenth in milliseconds: 15000 / 90 =
    // 166.66667.
    const Row kprgRows[] = {
        {120.0f, false, false, 48000.0f, {120.0f, 125.0f, 0.0f, 0.0f, 48000.0f}},
        {90.0f, true, false, 48000.0f, {90.0f, 166.66667f, 1.0f, 0.0f, 48000.0f}},
        {60.0f, true, true, 44100.0f, {60.0f, 250.0f, 1.0f, 1.0f, 44100.0f}},
        // The stream stores 120 for a tempo of 0 or below.
        {0.0f, false, true, 44100.0f, {120.0f, 125.0f, 0.0f, 1.0f, 44100.0f}},
        {-30.0f, false, false, 96000.0f, {120.0f, 125.0f, 0.0f, 0.0f, 96000.0f}},
    };
    KernelRig rig(mt_state, {}, false, CModule_State::so_count);
    CAudioStream& stream = rig.Rig().Stream();
    for (const Row& row : kprgRows)
    {
        SCOPED_TRACE(::testing::Message() << "tempo " << row.fTempo);
        stream.SetTempo(row.fTempo);
        stream.SetTransportState(row.bPlaying, row.bRecording);
        stream.SetSampleRate(row.fRate);
        // The new values hold from the first sample of the next pass.
        rig.Run(40);
        // Every output must be flagged static and must hold the same expected value at the first
        // and the last sample of the pass.
        for (int k = 0; k < CModule_State::so_count; ++k)
        {
            EXPECT_EQ(rig.Flags(k), "s") << "output " << k;
            EXPECT_EQ(rig.Host(k)[0], row.prgfExpected[k]) << "output " << k;
            EXPECT_EQ(rig.Host(k)[39], row.prgfExpected[k]) << "output " << k;
        }
    }
}

TEST(TransportState, RateReadsZeroBeforeTheStreamHasOne)
{
    CAudioStream stream;
    stream.SetOutputCount(1);
    ASSERT_TRUE(stream.AddModule(mt_state, ct_post, 1));
    stream.MapOutput(0, 1, CModule_State::so_sampleRate);
    stream.EnableOutput(0, true);
    stream.Start();
    std::vector<float> vOut(16, -1.0f);
    float* prgpOut[] = {vOut.data()};
    // No rate was ever set, so the rate output reads 0 on all 16 samples; the -1 fill shows that
    // each sample was written.
    stream.Process(nullptr, prgpOut, 16, false);
    EXPECT_EQ(vOut, std::vector<float>(16, 0.0f));
}

// A chain-state module reached from the post chain through a copy per output.
class ChainStateTest : public ::testing::Test
{
protected:
    // Dynamic chains 5, 6 and 7, each with a chain-state module under key 1
    // whose two outputs reach host outputs 2j and 2j + 1.
    void SetUp() override
    {
        CAudioStream& stream = m_Rig.Stream();
        ASSERT_TRUE(stream.SetDynamicChainCount(3));
        // ct_allDynamic places one chain-state module, under key 1, in each of the three dynamic
        // chains.
        ASSERT_TRUE(stream.AddModule(mt_chainState, ct_allDynamic, 1));
        for (int j = 0; j < 3; ++j)
        {
            for (int k = 0; k < 2; ++k)
            {
                const int iKey = 10 + 2 * j + k;
                ASSERT_TRUE(stream.AddModule(mt_copy, ct_post, iKey));
                // ct_dynamic + j addresses dynamic chain j; output k goes through copy 10 + 2j + k
                // to host output 2j + k.
                ASSERT_TRUE(stream.Connect(ct_dynamic + j, 1, k, ct_post, iKey, 0));
                m_Rig.MapOutput(2 * j + k, iKey);
            }
        }
        stream.Start();
    }
    CEvent Allocate(int iVoiceKey)
    {
        CEvent event = MakeEvent(0, 0, 0, et_allocateVoice);
        event.iVoice = iVoiceKey;
        return event;
    }
    // Index and layer as read on the host outputs of dynamic chain j.
    std::pair<float, float> Read(int j) { return {m_Rig.Output(2 * j)[7], m_Rig.Output(2 * j + 1)[7]}; }

    // Six host outputs, two for each dynamic chain.
    StreamRig m_Rig{0, 6};
};

TEST_F(ChainStateTest, IndexOfTheChainAndLayerZeroBeforeAnyAllocation)
{
    // Chain 7 is dynamic chain 2, so its first output reads index 2 and, with no allocation yet,
    // layer 0.
    m_Rig.Post({MakeEvent(0, 7, 0, et_setChainEnabled, 0.0f, 1)});
    m_Rig.Run(8);
    EXPECT_EQ(Read(2), std::make_pair(2.0f, 0.0f));
    EXPECT_EQ(FlagLetters(m_Rig.Stream().GetChain(7)->FindModule(1)->GetOutputPort(0)), "s");
    EXPECT_EQ(FlagLetters(m_Rig.Stream().GetChain(7)->FindModule(1)->GetOutputPort(1)), "s");
}

TEST_F(ChainStateTest, LayerFollowsTheLastVoiceAllocation)
{
    // The layers are set to 2 between the two allocations; afterwards only dynamic chain 2 reports
    // layer 1, and every chain still reports its own index.
    m_Rig.Post({Allocate(60), MakeEvent(0, 0, 0, et_setLayers, 0.0f, 2), Allocate(64)});
    m_Rig.Run(8);
    EXPECT_EQ(Read(0), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(Read(1), std::make_pair(1.0f, 0.0f));
    EXPECT_EQ(Read(2), std::make_pair(2.0f, 1.0f));
}

TEST(ChainState, PreAndPostChainsReadMinusTwoAndMinusOne)
{
    StreamRig rig(0, 2);
    CAudioStream& stream = rig.Stream();
    ASSERT_TRUE(stream.AddModule(mt_chainState, ct_pre, 1));
    ASSERT_TRUE(stream.AddModule(mt_copy, ct_post, 2));
    // The pre chain's module reaches the host only through the post chain's copy, while the post
    // chain's module is mapped directly.
    ASSERT_TRUE(stream.Connect(ct_pre, 1, 0, ct_post, 2, 0));
    ASSERT_TRUE(stream.AddModule(mt_chainState, ct_post, 3));
    rig.MapOutput(0, 2);
    rig.MapOutput(1, 3);
    stream.Start();
    rig.Run(4);
    EXPECT_EQ(rig.Output(0), std::vector<float>(4, -2.0f));
    EXPECT_EQ(rig.Output(1), std::vector<float>(4, -1.0f));
}

TEST(StateModules, HandleNoEventsAndAreRegisteredUnderTheirTypeIds)
{
    ExpectRegisteredUnderTheirTypeIds(
        {{mt_state, typeid(CModule_State), 0, 5}, {mt_chainState, typeid(CModule_ChainState), 0, 2}});
    for (const int iType : {mt_state, mt_chainState})
    {
        KernelRig rig(iType, {});
        ASSERT_TRUE(rig.IsValid());
        // Neither module handles value, gate or size events, so HandleEvent must return false for
        // each of them.
        for (const int etType : {et_setValue, et_setGate, et_setSize})
            EXPECT_FALSE(rig.Module().HandleEvent(MakeEvent(0, ct_post, 1, etType, 1.0f))) << iType;
    }
}

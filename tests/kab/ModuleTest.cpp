/*
 * Checks COutputManager's sample-skipping bookkeeping on a single output port driven by hand, and
 * then module behaviour inside a StreamRig-hosted stream. OutputPortTest plants marker values in
 * the buffer to show which samples a static fill skips because the buffer already holds them.
 * InputTest wires a pre-chain ramp, a dynamic-chain ramp and a post-chain probe, then checks
 * connection validation, unconnected inputs and a disabled source chain. The last two tests cover
 * a module fed by its own output and the activity reasons a module receives as marking and chain
 * enabling change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kab/module/COutputManager.h"
#include "support/StreamRig.h"

// One output driven by hand through its sub-block life.
class OutputPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Allocate must succeed before BindOutput; binding hands over the cursor pointer, which
        // the manager moves and the tests compare with offsets into the buffer.
        ASSERT_TRUE(m_Ports.Allocate(1));
        m_Ports.BindOutput(0, &m_pCursor);
        m_pBuffer = m_Ports.GetBuffer(0);
    }
    // A sub-block in which the output is constant.
    void StaticBlock(int cCount, float fValue)
    {
        // The order matters: BeginBlock opens the sub-block, SetStatic flags it, and only then
        // does FillStatic decide how much of the buffer needs writing.
        m_Ports.BeginBlock();
        m_Ports.SetStatic(0);
        m_Ports.FillStatic(0, cCount, fValue);
    }

    COutputManager m_Ports;
    float* m_pCursor = nullptr;
    float* m_pBuffer = nullptr;
};

TEST_F(OutputPortTest, StartsSilentFlaggedZeroAndStatic)
{
    EXPECT_TRUE(m_Ports.IsZero(0));
    EXPECT_TRUE(m_Ports.IsStatic(0));
    EXPECT_FALSE(m_Ports.IsDynamic(0));
    // A fresh port's cursor sits 256 floats past the buffer start, just after the 256 zeros
    // checked below.
    EXPECT_EQ(m_pCursor, m_pBuffer + 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(m_pBuffer[i], 0.0f);
}

TEST_F(OutputPortTest, RepeatedStaticFillWritesOnlyBeyondThePreviousCount)
{
    // Worked example: the first fill writes indices 0 to 99, and a second fill of the same value
    // up to 150 writes only 100 to 149. That is why the 9 planted at index 10 survives and the
    // cursor ends at buffer plus 150.
    StaticBlock(100, 0.5f);
    m_pBuffer[10] = 9.0f;
    StaticBlock(150, 0.5f);
    EXPECT_EQ(m_pBuffer[10], 9.0f);
    for (int i = 100; i < 150; ++i)
        ASSERT_EQ(m_pBuffer[i], 0.5f);
    EXPECT_EQ(m_pCursor, m_pBuffer + 150);
    // A shorter fill of the same value writes nothing at all.
    m_pBuffer[120] = 9.0f;
    // 130 is below the previous count of 150 and the value is unchanged, so the planted 9 at index
    // 120 stays.
    StaticBlock(130, 0.5f);
    EXPECT_EQ(m_pBuffer[120], 9.0f);
}

TEST_F(OutputPortTest, StaticFillRewritesWhenTheValueOrThePreviousFlagChanges)
{
    StaticBlock(64, 0.5f);
    StaticBlock(64, 0.5000005f);
    m_pBuffer[3] = 9.0f;
    // A changed value makes the fill start again from index 0, overwriting the 9 planted at index
    // 3.
    StaticBlock(64, 0.51f);
    EXPECT_EQ(m_pBuffer[3], 0.51f);

    // The previous sub-block was not static: everything is written again.
    m_Ports.BeginBlock();
    m_Ports.SetDynamic(0);
    m_Ports.Skip(0, 64);
    m_pBuffer[3] = 9.0f;
    StaticBlock(64, 0.51f);
    EXPECT_EQ(m_pBuffer[3], 0.51f);

    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // After two NaN fills, a third one still overwrites index 3, so a repeated NaN is not treated
    // as an unchanged value.
    StaticBlock(64, fNaN);
    StaticBlock(64, fNaN);
    m_pBuffer[3] = 9.0f;
    StaticBlock(64, fNaN);
    EXPECT_TRUE(std::isnan(m_pBuffer[3]));
}

TEST_F(OutputPortTest, AfterClearAllAStaticZeroFillWritesNothing)
{
    StaticBlock(256, 0.75f);
    // ClearAll zeroes all 256 samples and leaves the port known to hold zeros. A following zero
    // fill therefore writes nothing, and the 9 at index 200 survives.
    m_Ports.ClearAll();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(m_pBuffer[i], 0.0f);
    m_pBuffer[200] = 9.0f;
    m_Ports.BeginBlock();
    m_Ports.SetZero(0);
    m_Ports.FillStatic(0, 256, 0.0f);
    EXPECT_EQ(m_pBuffer[200], 9.0f);
}

TEST_F(OutputPortTest, BeginBlockRemembersTheLastSampleWrittenAndResetFlagsDoesNot)
{
    m_Ports.BeginBlock();
    m_Ports.SetDynamic(0);
    m_Ports.Skip(0, 100);
    // ResetFlags rewinds the cursor to the buffer start but keeps the last-sample pointer at
    // buffer plus 255, from the initial fill.
    m_Ports.ResetFlags();
    EXPECT_EQ(m_Ports.GetLastSample(0), m_pBuffer + 255);
    EXPECT_EQ(m_pCursor, m_pBuffer);
    m_Ports.Skip(0, 100);
    // BeginBlock records where the previous sub-block stopped: after a skip of 100 that is index
    // 99. It also clears all three flags.
    m_Ports.BeginBlock();
    EXPECT_EQ(m_Ports.GetLastSample(0), m_pBuffer + 99);
    EXPECT_FALSE(m_Ports.IsZero(0) || m_Ports.IsStatic(0) || m_Ports.IsDynamic(0));
}

// A post-chain probe with a pre-chain ramp and a dynamic-chain ramp to feed it.
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CAudioStream& stream = m_Rig.Stream();
        ASSERT_TRUE(stream.SetDynamicChainCount(1));
        m_pRamp = m_Rig.Add<CTestRamp>(tm_ramp, ct_pre, 1);
        m_pVoiceRamp = m_Rig.Add<CTestRamp>(tm_ramp, ct_dynamic, 2);
        m_pProbe = m_Rig.Add<CTestProbe>(tm_probe, ct_post, 3);
        ASSERT_TRUE(m_pRamp && m_pVoiceRamp && m_pProbe);
        // A mapping makes the stream mark what runs.
        m_Rig.MapOutput(0, 3);
        stream.Start();
    }

    StreamRig m_Rig{0, 1};
    CTestRamp* m_pRamp = nullptr;
    CTestRamp* m_pVoiceRamp = nullptr;
    CTestProbe* m_pProbe = nullptr;
};

TEST_F(InputTest, ConnectRefusesBadInputsAndSourcesAndChangesNothing)
{
    CAudioStream& stream = m_Rig.Stream();
    // A valid connection is made first, so that each refused case below can be shown to leave it
    // unchanged.
    ASSERT_TRUE(stream.Connect(ct_pre, 1, 0, ct_post, 3, 0));
    struct Case
    {
        int iSourceChain, iSourceKey, iSourceOutput, iInput;
    };
    const Case cases[] = {
        {ct_pre, 1, 0, -1},  // negative input
        {ct_pre, 1, 0, 1},   // input equal to the input count
        {ct_pre, 1, 1, 0},   // output beyond the source's outputs
        {ct_pre, 1, -1, 0},  // negative output
        {ct_pre, 99, 0, 0},  // no such module
        {7, 1, 0, 0},        // no such chain
        {ct_voice, 1, 0, 0}, // not a chain that holds modules
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(stream.Connect(c.iSourceChain, c.iSourceKey, c.iSourceOutput, ct_post, 3, c.iInput))
            << c.iSourceChain << " " << c.iSourceKey << " " << c.iSourceOutput << " " << c.iInput;
        int iChain = -1, iKey = -1, iOutput = -1;
        ASSERT_TRUE(m_pProbe->GetConnection(0, &iChain, &iKey, &iOutput));
        EXPECT_EQ(iChain, ct_pre);
        EXPECT_EQ(iKey, 1);
        EXPECT_EQ(iOutput, 0);
    }
    // Input indices outside the probe's single input are refused even with null out pointers.
    EXPECT_FALSE(m_pProbe->GetConnection(-1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(m_pProbe->GetConnection(1, nullptr, nullptr, nullptr));
}

TEST_F(InputTest, UnconnectedInputReadsZerosFlaggedZeroAndStatic)
{
    m_Rig.Run(300);
    ASSERT_EQ(m_pProbe->m_vSamples.size(), 300u);
    for (float f : m_pProbe->m_vSamples)
        ASSERT_EQ(f, 0.0f);
    EXPECT_TRUE(m_pProbe->m_bInZero);
    EXPECT_TRUE(m_pProbe->m_bInStatic);
    EXPECT_FALSE(m_pProbe->m_bInDynamic);
}

TEST_F(InputTest, SourceInADisabledChainReadsZerosOnceReResolved)
{
    CAudioStream& stream = m_Rig.Stream();
    // The dynamic chain is enabled first; otherwise its ramp would not feed the probe at all.
    stream.GetChain(ct_dynamic)->SetEnabled(true);
    ASSERT_TRUE(stream.Connect(ct_dynamic, 2, 0, ct_post, 3, 0));
    m_Rig.Run(4);
    EXPECT_EQ(m_pProbe->m_vSamples, (std::vector<float>{0, 1, 2, 3}));
    EXPECT_TRUE(m_pProbe->m_bInDynamic);

    // The disable event is at offset 2 of the next run, so ramp values 4 and 5 still arrive before
    // the input re-resolves to zeros.
    m_Rig.Post({MakeEvent(2, ct_dynamic, 0, et_setChainEnabled, 0.0f, 0)});
    m_Rig.Run(4);
    EXPECT_EQ(m_pProbe->m_vSamples, (std::vector<float>{0, 1, 2, 3, 4, 5, 0, 0}));
    EXPECT_TRUE(m_pProbe->m_bInZero);
    EXPECT_TRUE(m_pProbe->m_bInStatic);
    EXPECT_FALSE(m_pProbe->m_bInDynamic);
}

// A module fed by its own output runs in zmode and reads the sample it wrote one
// step earlier, also across sub-block boundaries: x[n] = x[n-1] + 1.
TEST(ModuleFeedback, SelfLoopReadsItsOwnPreviousSample)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    CTestAdd* pCounter = rig.Add<CTestAdd>(tm_add, ct_pre, 1);
    rig.Add<CTestConstant>(tm_constant, ct_pre, 2);
    CTestProbe* pProbe = rig.Add<CTestProbe>(tm_probe, ct_post, 3);
    ASSERT_TRUE(pCounter && pProbe);
    // The counter's input 0 is its own output and input 1 is the constant 1. With the previous
    // sample starting at 0, it emits 1, 2, 3 and so on. 600 samples cross at least two 256-sample
    // buffers.
    ASSERT_TRUE(stream.Connect(ct_pre, 1, 0, ct_pre, 1, 0));
    ASSERT_TRUE(stream.Connect(ct_pre, 2, 0, ct_pre, 1, 1));
    ASSERT_TRUE(stream.Connect(ct_pre, 1, 0, ct_post, 3, 0));
    rig.MapOutput(0, 3);
    rig.Post({MakeEvent(0, ct_pre, 2, et_setValue, 1.0f)});
    stream.Start();
    rig.Run(600);
    EXPECT_TRUE(pCounter->GetZMode());
    ASSERT_EQ(pProbe->m_vSamples.size(), 600u);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(pProbe->m_vSamples[i], static_cast<float>(i + 1)) << i;
}

TEST(ModuleActivity, MarkingAndChainSwitchesAreAnnouncedOnce)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    ASSERT_TRUE(stream.SetDynamicChainCount(1));
    CTestCopy* pOut = rig.Add<CTestCopy>(tm_copy, ct_post, 1);
    CTestCopy* pVoice = rig.Add<CTestCopy>(tm_copy, ct_dynamic, 2);
    ASSERT_TRUE(pOut && pVoice);
    ASSERT_TRUE(stream.Connect(ct_dynamic, 2, 0, ct_post, 1, 0));
    rig.MapOutput(0, 1);
    stream.Start();
    rig.Run(64);
    EXPECT_EQ(pOut->m_vReasons, (std::vector<int>{ar_marked}));
    EXPECT_EQ(pVoice->m_vReasons, (std::vector<int>{ar_marked}));

    // Re-mapping triggers marking again; nothing changed, nothing is announced.
    stream.MapOutput(0, 1, 0);
    rig.Run(64);
    EXPECT_EQ(pVoice->m_vReasons, (std::vector<int>{ar_marked}));

    // Two enable events at the same time yield a single ar_chainEnabled notice, and the disable
    // event at offset 10 yields one ar_chainDisabled notice.
    rig.Post({MakeEvent(0, ct_dynamic, 0, et_setChainEnabled, 0.0f, 1),
              MakeEvent(0, ct_dynamic, 0, et_setChainEnabled, 0.0f, 1),
              MakeEvent(10, ct_dynamic, 0, et_setChainEnabled, 0.0f, 0)});
    rig.Run(64);
    EXPECT_EQ(pVoice->m_vReasons,
              (std::vector<int>{ar_marked, ar_chainEnabled, ar_chainDisabled}));

    // Disconnecting the voice makes it unneeded.
    ASSERT_TRUE(stream.Connect(0, 0, 0, ct_post, 1, 0));
    rig.Run(64);
    EXPECT_EQ(pVoice->m_vReasons.back(), ar_unmarked);
    EXPECT_FALSE(pVoice->IsMarked());
    EXPECT_TRUE(pOut->IsMarked());
}

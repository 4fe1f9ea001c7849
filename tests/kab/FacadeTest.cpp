/*
 * Tests the stream's handle and event builder from outside. Because the handle hides its stream, a
 * factory records each probe it creates in a global list. The fixture adds one probe through that
 * factory, starts the handle, and reads what the probe received. Each builder gathers its events
 * and commits them as one batch when it is destroyed, so the tests close a builder's scope before
 * running a pass. Other tests cover superseding batches, how private queue ids are handed out and
 * wrap, the sample pool's callback and clock, and batches committed from another thread.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "kab/flow/CAudioStreamHandle.h"
#include "kab/flow/CEventBuilder.h"
#include "kab/sample/IStreamCallback.h"
#include "support/StreamRig.h"

// The facade hides its stream: the probe's factory hands each new probe here.
static std::vector<CTestProbe*> g_vProbes;

// Each call allocates a probe, records it and returns it, so the fixture can find the probe the
// handle created inside AddModule.
static CModule* CreateCapturedProbe()
{
    CTestProbe* pProbe = new CTestProbe;
    g_vProbes.push_back(pProbe);
    return pProbe;
}

// A handle with one probe (post chain, key 1) that receives the events.
class FacadeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list outlives each test, so it is emptied here; otherwise the size check below would
        // count probes left over from earlier tests.
        g_vProbes.clear();
        m_Handle.RegisterModule(tm_probe, CreateCapturedProbe);
        ASSERT_TRUE(m_Handle.AddModule(tm_probe, ct_post, 1));
        ASSERT_EQ(g_vProbes.size(), 1u);
        m_pProbe = g_vProbes[0];
        m_Handle.SetOutputCount(1);
        m_Handle.MapOutput(0, 99, 0);
        m_Handle.Start();
    }
    // Runs one pass of cSamples with no input and one output buffer; passes follow each other, so
    // a second Run(16) starts at sample 16.
    void Run(int cSamples)
    {
        std::vector<float> out(cSamples);
        float* prgpOut[1] = {out.data()};
        m_Handle.Process(nullptr, prgpOut, cSamples, false);
    }
    std::vector<int> Tags() const
    {
        std::vector<int> v;
        for (const auto& arrival : m_pProbe->m_vArrivals)
            v.push_back(arrival.event.iValue);
        return v;
    }

    CAudioStreamHandle m_Handle;
    CTestProbe* m_pProbe = nullptr;
};

TEST(Facade, VersionIsAnsweredBeforeAnythingElse)
{
    CAudioStreamHandle handle;
    EXPECT_STREQ(handle.GetVersion(), "1.2.5");
    EXPECT_EQ(handle.GetVoiceUsage(), 0);
    EXPECT_EQ(handle.GetDSPLoad(), 0.0f);
}

// The batch commits at the closing brace, so the first pass sees nothing. The second pass starts
// at 16, and a delta of 3 delivers both events at sample 19.
TEST_F(FacadeTest, BatchReachesTheStreamOnlyWhenTheBuilderIsDestroyed)
{
    {
        CEventBuilder builder;
        builder.SetStream(&m_Handle);
        builder.SetTarget(ct_post, 1);
        builder.SetDelta(3);
        EXPECT_TRUE(builder.SetValue(0.25f));
        EXPECT_TRUE(builder.SetValue(0.5f));
        Run(16);
        EXPECT_TRUE(m_pProbe->m_vArrivals.empty());
    }
    Run(16);
    ASSERT_EQ(m_pProbe->m_vArrivals.size(), 2u);
    for (const auto& arrival : m_pProbe->m_vArrivals)
    {
        EXPECT_EQ(arrival.iSample, 16 + 3);
        EXPECT_EQ(arrival.event.iChain, ct_post);
        EXPECT_EQ(arrival.event.iModule, 1);
        EXPECT_EQ(arrival.event.etType, et_setValue);
    }
    EXPECT_EQ(m_pProbe->m_vArrivals[0].event.fValue, 0.25f);
    EXPECT_EQ(m_pProbe->m_vArrivals[1].event.fValue, 0.5f);
}

// The inner builder is destroyed first, so its batch commits first; all offsets are 0, so commit
// order alone gives 2, 3, 1, 4.
TEST_F(FacadeTest, EqualOffsetsKeepTheOrderOfTheCommits)
{
    {
        CEventBuilder first;
        first.SetStream(&m_Handle);
        first.SetTarget(ct_post, 1);
        first.Send(et_setValue, 1, 0.0f);
        {
            CEventBuilder second;
            second.SetStream(&m_Handle);
            second.SetTarget(ct_post, 1);
            second.Send(et_setValue, 2, 0.0f);
            second.Send(et_setValue, 3, 0.0f);
        }
        first.Send(et_setValue, 4, 0.0f);
    }
    Run(8);
    EXPECT_EQ(Tags(), (std::vector<int>{2, 3, 1, 4}));
}

// A superseding batch voids the events it replaces that no pass has taken yet,
// but never its own; queued work then stays as large as one batch however
// many batches replace each other, while batches that do not supersede pile
// up.
TEST_F(FacadeTest, SupersedingBatchesReplaceQueuedWorkInsteadOfPilingUp)
{
    // The builder is destroyed when the lambda returns, which commits its events as one batch.
    auto commit = [this](bool bSupersede, std::initializer_list<std::pair<int, int>> krgTypeAndTag) {
        CEventBuilder builder;
        builder.SetStream(&m_Handle);
        builder.SetSupersedes(bSupersede);
        builder.SetTarget(ct_post, 1);
        for (const auto& typeAndTag : krgTypeAndTag)
            builder.Send(typeAndTag.first, typeAndTag.second, 0.0f);
    };
    commit(false, {{et_setValue, 1}});
    Run(8);
    commit(false, {{et_setValue, 2}, {et_setSlewUpTime, 3}});
    commit(false, {{et_setValue, 4}});
    EXPECT_EQ(m_Handle.GetQueuedEventCount(), 3);
    // Traced: 2 (setValue), 3 (slew up) and 4 (setValue) are queued. The superseding batch drops 2
    // and 4, which are of its kind, keeps 3, and adds its own 5 and 6 without dropping either of
    // them, so the count stays 3.
    commit(true, {{et_setValue, 5}, {et_setValue, 6}});
    EXPECT_EQ(m_Handle.GetQueuedEventCount(), 3);
    Run(8);
    EXPECT_EQ(Tags(), (std::vector<int>{1, 3, 5, 6}));
    EXPECT_EQ(m_Handle.GetQueuedEventCount(), 0);

    // Each superseding commit replaces the pair before it, so 1000 commits leave 2. The 10 commits
    // that do not supersede then add one each, giving 12.
    for (int i = 0; i < 1000; ++i)
        commit(true, {{et_setValue, 10}, {et_setSlewUpTime, 11}});
    EXPECT_EQ(m_Handle.GetQueuedEventCount(), 2);
    for (int i = 0; i < 10; ++i)
        commit(false, {{et_setValue, 10}});
    EXPECT_EQ(m_Handle.GetQueuedEventCount(), 12);
}

TEST_F(FacadeTest, BuilderThatNeverPostedCommitsNothing)
{
    {
        CEventBuilder builder;
        builder.SetStream(&m_Handle);
        builder.SetTarget(ct_post, 1);
    }
    // A builder with no events takes no private queue id, so the next id is still 1.
    EXPECT_EQ(m_Handle.CreatePrivateQueue(), 1);
    Run(8);
    EXPECT_TRUE(m_pProbe->m_vArrivals.empty());
}

TEST_F(FacadeTest, BuilderWithoutAStreamPostsNothingAndKeepsItsStreamWhileOpen)
{
    CEventBuilder loose;
    EXPECT_FALSE(loose.SetValue(1.0f));
    EXPECT_FALSE(loose.Post());

    CAudioStreamHandle other;
    CEventBuilder builder;
    builder.SetStream(&m_Handle);
    builder.SetTarget(ct_post, 1);
    EXPECT_TRUE(builder.Send(et_setValue, 5, 0.0f));
    // Once the builder has posted to a stream, it refuses to switch to another stream.
    EXPECT_FALSE(builder.SetStream(&other));
}

TEST_F(FacadeTest, SettersFillTheirFieldsAndKeepTheRest)
{
    {
        CEventBuilder builder;
        builder.SetStream(&m_Handle);
        builder.SetTarget(ct_post, 1);
        builder.SetDelta(2);
        builder.Connect(ct_pre, 10, 3, 4);
        builder.SetValue(1.5f);
        builder.SetSlewUpTime(20.0f);
        builder.SetSlewDownTime(30.0f);
        builder.SetSize(256);
        builder.SetNumerator(3);
        builder.SetDenominator(8);
        builder.SetLowerBound(-2.0f);
        builder.SetUpperBound(2.0f);
        builder.SetLag(0.0025f);
        builder.Reset();
        builder.Send(10001, 7, 0.75f);
    }
    Run(8);
    struct Expected
    {
        int etType;
        float fValue;
        int iValue;
    };
    // Each row carries the latest float and int any setter wrote. For example, SetSize writes 256
    // into iValue while fValue keeps 30 from SetSlewDownTime, and Connect leaves its key 10 in
    // iValue for the setters after it.
    const Expected expected[] = {
        {et_setValue, 1.5f, 10},       {et_setSlewUpTime, 20.0f, 10},
        {et_setSlewDownTime, 30.0f, 10}, {et_setSize, 30.0f, 256},
        {et_setNumerator, 30.0f, 3},   {et_setDenominator, 30.0f, 8},
        {et_setLowerBound, -2.0f, 8},  {et_setUpperBound, 2.0f, 8},
        {et_setLag, 0.0025f, 8},       {et_reset, 0.0025f, 8},
        {10001, 0.75f, 7},
    };
    // The connection went to the stream itself and was refused (no such
    // source), so the probe sees the rest.
    const auto& arrivals = m_pProbe->m_vArrivals;
    // The connection event never reaches the probe, so only the eleven rows above arrive.
    ASSERT_EQ(arrivals.size(), std::size(expected));
    for (size_t i = 0; i < arrivals.size(); ++i)
    {
        const CEvent& event = arrivals[i].event;
        EXPECT_EQ(event.etType, expected[i].etType) << i;
        EXPECT_EQ(event.fValue, expected[i].fValue) << i;
        EXPECT_EQ(event.iValue, expected[i].iValue) << i;
        EXPECT_EQ(event.iDelta, 2) << i;
        EXPECT_EQ(event.iExtra0, 3) << i;
        EXPECT_EQ(event.iExtra1, 4) << i;
    }
}

// A ramp on the pre chain under key 10 becomes the source that the builder connects to the probe's
// input 0, at delta 4.
TEST_F(FacadeTest, ConnectCarriesTheSourceChainAsBits)
{
    m_Handle.RegisterModule(tm_ramp, CreateTestModule<CTestRamp>);
    ASSERT_TRUE(m_Handle.AddModule(tm_ramp, ct_pre, 10));
    {
        CEventBuilder builder;
        builder.SetStream(&m_Handle);
        builder.SetTarget(ct_post, 1);
        builder.SetDelta(4);
        builder.Connect(ct_pre, 10, 0, 0);
        builder.SetChainEnabled(true);
        builder.ClearOutputs();
    }
    Run(8);
    int iChain = 0, iKey = 0;
    ASSERT_TRUE(m_pProbe->GetConnection(0, &iChain, &iKey, nullptr));
    EXPECT_EQ(iChain, ct_pre);
    EXPECT_EQ(iKey, 10);
    // The connection is made at sample 4; the chain-level events never reach
    // the module.
    EXPECT_EQ(m_pProbe->m_vSamples, (std::vector<float>{0, 0, 0, 0, 0, 1, 2, 3}));
    EXPECT_TRUE(m_pProbe->m_vArrivals.empty());
}

// Ids start at 1. Committing closes a queue, so a second commit or post on it fails, and the id is
// not reused: the next one is 3.
TEST_F(FacadeTest, PrivateQueuesAreFoundOnlyByTheirOpenIds)
{
    CEvent event = MakeEvent(0, ct_post, 1, et_setValue);
    EXPECT_FALSE(m_Handle.PostToPrivateQueue(event, 1));
    EXPECT_FALSE(m_Handle.CommitPrivateQueue(1));
    const int iFirst = m_Handle.CreatePrivateQueue();
    const int iSecond = m_Handle.CreatePrivateQueue();
    EXPECT_EQ(iFirst, 1);
    EXPECT_EQ(iSecond, 2);
    EXPECT_TRUE(m_Handle.PostToPrivateQueue(event, iFirst));
    EXPECT_TRUE(m_Handle.CommitPrivateQueue(iFirst));
    EXPECT_FALSE(m_Handle.CommitPrivateQueue(iFirst));
    EXPECT_FALSE(m_Handle.PostToPrivateQueue(event, iFirst));
    EXPECT_EQ(m_Handle.CreatePrivateQueue(), 3);
}

// Ids 1 and 2 stay open. From INT32_MAX the next id wraps past 1 and 2 to 3, and from 0 it also
// skips them. After 1 is committed, wrapping yields 1 again.
TEST(PrivateQueueIds, WrapToOneSkippingOpenBatches)
{
    CAudioStream stream;
    EXPECT_EQ(stream.CreatePrivateQueue(), 1);
    EXPECT_EQ(stream.CreatePrivateQueue(), 2);
    EXPECT_EQ(stream.NextPrivateQueueId(INT32_MAX), 3);
    EXPECT_EQ(stream.NextPrivateQueueId(INT32_MAX - 1), INT32_MAX);
    EXPECT_EQ(stream.NextPrivateQueueId(0), 3);
    stream.CommitPrivateQueue(1);
    EXPECT_EQ(stream.NextPrivateQueueId(INT32_MAX), 1);
}

class NullStreamCallback : public IStreamCallback
{
public:
    // Answers any read with cCount zeros and ignores the other arguments.
    void ReadStream(int, const StreamInfo*, int, int cCount, float* pDestination) override
    {
        std::memset(pDestination, 0, sizeof(float) * static_cast<size_t>(cCount));
    }
};

// Setting the callback on the stream sets it on the stream's sample pool. The 600 samples run here
// advance the pool's clock by exactly three.
TEST(Facade, StreamCallbackReachesTheSamplePoolAndPassesTickItsClock)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    NullStreamCallback callback;
    stream.SetStreamCallback(&callback);
    EXPECT_EQ(stream.GetSamplePool().GetStreamCallback(), &callback);
    EXPECT_EQ(stream.GetSamplePool().GetOwner(), &stream);
    const int iClock = stream.GetSamplePool().GetClock();
    stream.Start();
    rig.Run(600);
    EXPECT_EQ(stream.GetSamplePool().GetClock(), iClock + 3);
}

// Builders on another thread commit while passes run: each batch arrives whole
// in one pass.
TEST_F(FacadeTest, BatchesFromAnotherThreadAreNeverSplitAcrossPasses)
{
    // 200 batches of 8 events each. Yielding between sends leaves each batch open while the main
    // thread runs passes.
    const int cBatches = 200;
    const int cPerBatch = 8;
    std::thread producer([this] {
        for (int iBatch = 0; iBatch < cBatches; ++iBatch)
        {
            CEventBuilder builder;
            builder.SetStream(&m_Handle);
            builder.SetTarget(ct_post, 1);
            for (int i = 0; i < cPerBatch; ++i)
            {
                builder.Send(et_setValue, iBatch, 0.0f);
                std::this_thread::yield();
            }
        }
    });
    // Passes keep running on this thread until all 1600 events have arrived.
    while (m_pProbe->m_vArrivals.size() < static_cast<size_t>(cBatches * cPerBatch))
    {
        Run(32);
        std::this_thread::yield();
    }
    producer.join();
    // Groups arrival samples by tag, which is the batch index. Every event has delta 0, so a batch
    // split across passes would show more than one sample.
    std::map<int, std::set<long>> samplesOfBatch;
    for (const auto& arrival : m_pProbe->m_vArrivals)
        samplesOfBatch[arrival.event.iValue].insert(arrival.iSample);
    ASSERT_EQ(samplesOfBatch.size(), static_cast<size_t>(cBatches));
    for (const auto& batch : samplesOfBatch)
        EXPECT_EQ(batch.second.size(), 1u) << batch.first;
}

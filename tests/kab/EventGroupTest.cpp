#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/StreamRig.h"

namespace
{
CEvent Tagged(int iTag)
{
    return MakeEvent(0, ct_pre, 1, et_setValue, 0.0f, iTag);
}

std::vector<int> ArrivedTags(const CTestProbe& probe)
{
    std::vector<int> vTags;
    for (const CTestProbe::Arrival& arrival : probe.m_vArrivals)
        vTags.push_back(arrival.event.iValue);
    return vTags;
}
} // namespace

// The group's thread commits batches into the group, nested groups too; they
// reach the engine when the outer group commits, in the order they were
// posted, while another thread's batch commits on its own and the other
// thread opens no group of its own nor reaches the group's batch.
TEST(EventGroup, BatchesOfTheGroupsThreadWaitForTheGroupAndKeepTheirOrder)
{
    StreamRig rig;
    CTestProbe* pProbe = rig.Add<CTestProbe>(tm_probe, ct_pre, 1);
    ASSERT_NE(pProbe, nullptr);
    CAudioStream& stream = rig.Stream();
    stream.Start();
    ASSERT_TRUE(stream.OpenEventGroup());
    rig.Post({Tagged(1), Tagged(2)});
    ASSERT_TRUE(stream.OpenEventGroup());
    rig.Post({Tagged(3)});
    stream.CommitEventGroup();
    EXPECT_EQ(stream.GetQueuedEventCount(), 0);
    const int iGroupQueue = stream.CreatePrivateQueue();
    std::thread other([&] {
        EXPECT_FALSE(stream.OpenEventGroup());
        // The group's own batch fills without a lock: no other thread reaches it.
        EXPECT_FALSE(stream.PostToPrivateQueue(Tagged(8), iGroupQueue));
        EXPECT_FALSE(stream.CommitPrivateQueue(iGroupQueue, true));
        rig.Post({Tagged(9)});
        stream.CommitEventGroup();
    });
    other.join();
    EXPECT_EQ(stream.GetQueuedEventCount(), 1);
    rig.Post({Tagged(4)});
    stream.CommitEventGroup();
    EXPECT_EQ(stream.GetQueuedEventCount(), 5);
    rig.Run(8);
    EXPECT_EQ(ArrivedTags(*pProbe), (std::vector<int>{9, 1, 2, 3, 4}));
    // Closed: batches commit on their own again.
    rig.Post({Tagged(5)});
    EXPECT_EQ(stream.GetQueuedEventCount(), 1);
}

// A group drops the queued events its own replace only when every batch in it
// supersedes, as a lone batch does.
TEST(EventGroup, SupersedesWhenAllItsBatchesDo)
{
    const struct
    {
        bool bFirstSupersedes;
        bool bSecondSupersedes;
        std::vector<int> vArrived;
    } krgCases[] = {
        {true, true, {2, 3}},
        {true, false, {1, 2, 3}},
        {false, true, {1, 2, 3}},
    };
    for (const auto& c : krgCases)
    {
        SCOPED_TRACE(testing::Message() << c.bFirstSupersedes << c.bSecondSupersedes);
        StreamRig rig;
        CTestProbe* pProbe = rig.Add<CTestProbe>(tm_probe, ct_pre, 1);
        ASSERT_NE(pProbe, nullptr);
        CAudioStream& stream = rig.Stream();
        stream.Start();
        rig.Post({Tagged(1)});
        ASSERT_TRUE(stream.OpenEventGroup());
        for (const auto& batch : {std::make_pair(2, c.bFirstSupersedes), std::make_pair(3, c.bSecondSupersedes)})
        {
            const int iQueue = stream.CreatePrivateQueue();
            ASSERT_TRUE(stream.PostToPrivateQueue(Tagged(batch.first), iQueue));
            ASSERT_TRUE(stream.CommitPrivateQueue(iQueue, batch.second));
        }
        stream.CommitEventGroup();
        rig.Run(8);
        EXPECT_EQ(ArrivedTags(*pProbe), c.vArrived);
    }
}

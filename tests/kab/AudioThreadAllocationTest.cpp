// The engine pass and the event batches built on the audio thread (host
// automation, mapped MIDI controllers, a meter's size) must not touch the
// heap. This program
// counts what a pass allocates through the replaced global allocation
// functions, so it runs on its own.
#include <gtest/gtest.h>

#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_Results.h"
#include "support/AllocationWatch.h"
#include "support/HalfCounter.h"
#include "support/StreamRig.h"

// A long chain of copies, longer than a small container's first block, whose
// head is re-wired by every batch: each pass applies a connection, marks the
// graph again and rebuilds the order of every module.
TEST(AudioThreadAllocation, BatchesAndReorderingPassesAllocateNothing)
{
    const int kcCopies = 200;
    const int kiSource = 1;
    const int kiOtherSource = 2;
    const int kiFirstCopy = 10;
    CAudioStream stream;
    RegisterTestModules(stream);
    stream.SetSampleRate(48000.0f);
    ASSERT_TRUE(stream.SetOutputCount(1));
    ASSERT_TRUE(stream.AddModule(tm_ramp, ct_post, kiSource));
    ASSERT_TRUE(stream.AddModule(tm_ramp, ct_post, kiOtherSource));
    for (int i = 0; i < kcCopies; ++i)
    {
        ASSERT_TRUE(stream.AddModule(tm_copy, ct_post, kiFirstCopy + i));
        const int iFeed = i == 0 ? kiSource : kiFirstCopy + i - 1;
        ASSERT_TRUE(stream.Connect(ct_post, iFeed, 0, ct_post, kiFirstCopy + i, 0));
    }
    ASSERT_TRUE(stream.MapOutput(0, kiFirstCopy + kcCopies - 1, 0));
    ASSERT_TRUE(stream.EnableOutput(0, true));
    ASSERT_TRUE(stream.Start());

    float rgOut[256];
    float* rgpOut[1] = {rgOut};
    auto PostRewiring = [&](int iSource) {
        CEvent event = MakeEvent(17, ct_post, kiFirstCopy, et_connect);
        event.SetSourceChain(ct_post);
        event.iValue = iSource;
        const int iQueue = stream.CreatePrivateQueue();
        EXPECT_TRUE(stream.PostToPrivateQueue(event, iQueue));
        EXPECT_TRUE(stream.CommitPrivateQueue(iQueue));
    };
    // The first batch and pass may set things up.
    PostRewiring(kiOtherSource);
    stream.Process(nullptr, rgpOut, 256, false);

    AllocationWatch::StartCounting();
    for (int iPass = 0; iPass < 8; ++iPass)
    {
        PostRewiring(iPass % 2 == 0 ? kiSource : kiOtherSource);
        stream.Process(nullptr, rgpOut, 256, false);
    }
    EXPECT_EQ(AllocationWatch::StopCounting(), 0);
    EXPECT_EQ(stream.GetChain(ct_post)->GetOrderCount(), kcCopies + 1);
}

// A results module is sized by an event that a meter sends before audio
// starts, so the size arrives in the stream's very first pass: storing it,
// and filling and handing over the halves, allocate nothing in that pass or
// any later one.
TEST(AudioThreadAllocation, ResultsSizedInTheFirstPassAllocateNothing)
{
    const int kiSource = 1;
    const int kiResults = 2;
    const int kcValues = CModule_Results::kcReservedValues;
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    ASSERT_NE(rig.Add<CTestRamp>(tm_ramp, ct_post, kiSource), nullptr);
    ASSERT_TRUE(stream.AddModule(mt_results, ct_post, kiResults));
    ASSERT_TRUE(stream.Connect(ct_post, kiSource, 0, ct_post, kiResults, 0));
    rig.MapOutput(0, kiSource);
    CHalfCounter counter;
    ASSERT_TRUE(stream.SetResultsCallback(ct_post, kiResults, &counter));
    const int iQueue = stream.CreatePrivateQueue();
    ASSERT_TRUE(stream.PostToPrivateQueue(MakeEvent(0, ct_post, kiResults, et_setSize, 0.0f, kcValues), iQueue));
    ASSERT_TRUE(stream.CommitPrivateQueue(iQueue));
    ASSERT_TRUE(stream.Start());

    float rgOut[256];
    float* rgpOut[1] = {rgOut};
    AllocationWatch::StartCounting();
    for (int iPass = 0; iPass < 4; ++iPass)
        stream.Process(nullptr, rgpOut, 256, false);
    EXPECT_EQ(AllocationWatch::StopCounting(), 0);
    EXPECT_EQ(counter.m_cHalves, 4 * 256 / kcValues);
    EXPECT_EQ(counter.m_cLastCount, kcValues);
    stream.SetResultsCallback(ct_post, kiResults, nullptr);
}

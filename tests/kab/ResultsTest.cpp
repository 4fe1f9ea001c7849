/*
 * Tests a double-buffered results store and the results module that feeds it from a stream.
 * CResults holds N values per half. Pushed values fill one half; each filled half goes to the
 * listener set with SetCallback and becomes what Read copies, while pushes move on to the other
 * half, which sits directly after the first in storage. Read reports through its flag whether the
 * latest half was already read, and copies again only when forced. Later tests drive the same
 * store through a results module in the pre chain, reached by chain and key through the stream for
 * its callback, its values and size events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_Results.h"
#include "kab/module/CResults.h"
#include "kab/module/IResultsFinishedCallback.h"
#include "support/StreamRig.h"

// Copies each finished half it is handed, so a test can compare the halves in order after the
// store has reused their slots.
class RecordingListener : public IResultsFinishedCallback
{
public:
    void ResultsFinished(int cCount, const float* pValues) override
    {
        m_vHalves.emplace_back(pValues, pValues + cCount);
    }
    std::vector<std::vector<float>> m_vHalves;
};

// A results buffer whose halves a recording listener hears.
class ListenedResults : public testing::Test
{
protected:
    // Every test of this fixture starts with the listener attached and no size set, so each one
    // calls Resize first.
    ListenedResults() { results.SetCallback(&listener); }
    CResults results;
    RecordingListener listener;
};

TEST(Results, BeforeAnyHalfReadsZerosAndReportsTheReadFlag)
{
    CResults results;
    ASSERT_TRUE(results.Resize(3));
    std::vector<float> values(5, 9.0f);
    bool bAlreadyRead = true;
    // Before any half has filled, a first read copies zeros and clears the read flag.
    EXPECT_TRUE(results.Read(5, values.data(), false, &bAlreadyRead));
    EXPECT_FALSE(bAlreadyRead);
    EXPECT_EQ(values, (std::vector<float>(5, 0.0f)));

    values.assign(5, 9.0f);
    // A second unforced read reports that the half was already read and leaves the 9s in place.
    results.Read(5, values.data(), false, &bAlreadyRead);
    EXPECT_TRUE(bAlreadyRead);
    EXPECT_EQ(values, (std::vector<float>(5, 9.0f)));

    // Forcing the read copies the zeros again, whatever the flag says.
    results.Read(5, values.data(), true, &bAlreadyRead);
    EXPECT_TRUE(bAlreadyRead);
    EXPECT_EQ(values, (std::vector<float>(5, 0.0f)));
}

TEST_F(ListenedResults, HalvesReachTheListenerAndTheReaderInTurn)
{
    // With N=3, the third push fills the first half, and the listener hears it at once, before any
    // read.
    ASSERT_TRUE(results.Resize(3));
    for (float f : {1.0f, 2.0f, 3.0f})
        results.Push(f);
    ASSERT_EQ(listener.m_vHalves.size(), 1u);
    EXPECT_EQ(listener.m_vHalves[0], (std::vector<float>{1, 2, 3}));

    // Asking for more than N pads with zeros, fewer gets the first values.
    std::vector<float> values(5, 9.0f);
    bool bAlreadyRead = true;
    results.Read(5, values.data(), false, &bAlreadyRead);
    EXPECT_FALSE(bAlreadyRead);
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 0, 0}));

    for (float f : {4.0f, 5.0f, 6.0f})
        results.Push(f);
    ASSERT_EQ(listener.m_vHalves.size(), 2u);
    EXPECT_EQ(listener.m_vHalves[1], (std::vector<float>{4, 5, 6}));
    values.assign(2, 9.0f);
    // A newly finished half clears the read flag, so this read reports it as unread even though
    // the last half was read.
    results.Read(2, values.data(), false, &bAlreadyRead);
    EXPECT_FALSE(bAlreadyRead);
    EXPECT_EQ(values, (std::vector<float>{4, 5}));

    // The next value goes to the first half again.
    for (float f : {7.0f, 8.0f, 9.0f})
        results.Push(f);
    EXPECT_EQ(listener.m_vHalves.back(), (std::vector<float>{7, 8, 9}));
}

TEST_F(ListenedResults, ResizeRestartsSilentButKeepsReadFlagAndListener)
{
    // With N=2, pushes 1 and 2 fill the first half and 3 waits in the second; the read then marks
    // that half as read.
    results.Resize(2);
    for (float f : {1.0f, 2.0f, 3.0f})
        results.Push(f);
    std::vector<float> values(2, 9.0f);
    results.Read(2, values.data(), false, nullptr);
    // Resizing drops both the finished half and the waiting 3. A forced read gets zeros, yet the
    // flag still says read.
    ASSERT_TRUE(results.Resize(2));
    bool bAlreadyRead = false;
    results.Read(2, values.data(), true, &bAlreadyRead);
    EXPECT_TRUE(bAlreadyRead);
    EXPECT_EQ(values, (std::vector<float>{0, 0}));
    // Pushing restarts at the start of a half: 4 and 5 form a full half with no trace of the 3.
    results.Push(4.0f);
    results.Push(5.0f);
    EXPECT_EQ(listener.m_vHalves.back(), (std::vector<float>{4, 5}));
}

TEST(Results, OneValuePerHalfCallsTheListenerForEveryValueAlternately)
{
    CResults results;
    // One value per half, so every push fills a half and calls the listener.
    results.Resize(1);
    std::vector<const float*> vSlots;
    class SlotListener : public IResultsFinishedCallback
    {
    public:
        explicit SlotListener(std::vector<const float*>& v) : m_v(v) {}
        void ResultsFinished(int, const float* p) override { m_v.push_back(p); }
        std::vector<const float*>& m_v;
    } slots(vSlots);
    results.SetCallback(&slots);
    for (int i = 0; i < 4; ++i)
        results.Push(static_cast<float>(i));
    ASSERT_EQ(vSlots.size(), 4u);
    // The halves are adjacent, the second one value after the first, and they alternate: slot 0,
    // 1, 0, 1.
    EXPECT_EQ(vSlots[1], vSlots[0] + 1);
    EXPECT_EQ(vSlots[2], vSlots[0]);
    EXPECT_EQ(vSlots[3], vSlots[0] + 1);
}

// Blocks of any length, crossing one half or several, hand over the same
// halves with the same values as single pushes, and leave the same state.
TEST(Results, BlockPushesMatchSinglePushes)
{
    // Sizes 1, 3 and 4 against blocks of 1, 2, 5 and 9. With N=1 a block of 9 crosses nine halves
    // in one push, and with N=3 or 4 the 23 values end in a partly filled half.
    for (int cValues : {1, 3, 4})
        for (int cBlock : {1, 2, 5, 9})
        {
            CResults single, block;
            RecordingListener singleListener, blockListener;
            single.SetCallback(&singleListener);
            block.SetCallback(&blockListener);
            ASSERT_TRUE(single.Resize(cValues));
            ASSERT_TRUE(block.Resize(cValues));
            std::vector<float> vInput(23);
            for (size_t i = 0; i < vInput.size(); ++i)
                vInput[i] = static_cast<float>(i) + 0.5f;
            for (float f : vInput)
                single.Push(f);
            // The last block is cut to what is left, e.g. 23 values in blocks of 5 end with a
            // block of 3.
            for (size_t i = 0; i < vInput.size(); i += cBlock)
                block.Push(vInput.data() + i, std::min<int>(cBlock, static_cast<int>(vInput.size() - i)));
            EXPECT_EQ(blockListener.m_vHalves, singleListener.m_vHalves) << cValues << " " << cBlock;
            // In every case here the -1 completes a half (23 values leave 0 of 1, 2 of 3 or 3 of 4
            // filled), so the forced read shows whether both stores stopped at the same place.
            single.Push(-1.0f);
            block.Push(-1.0f);
            std::vector<float> vSingle(cValues), vBlock(cValues);
            single.Read(cValues, vSingle.data(), true, nullptr);
            block.Read(cValues, vBlock.data(), true, nullptr);
            EXPECT_EQ(vBlock, vSingle) << cValues << " " << cBlock;
        }
}

// A listener that takes the storage away ends the block.
TEST(Results, BlockPushStopsWhenTheListenerLeavesNoStorage)
{
    CResults results;
    class EmptyingListener : public IResultsFinishedCallback
    {
    public:
        explicit EmptyingListener(CResults& results) : m_Results(results) {}
        void ResultsFinished(int, const float*) override
        {
            ++m_cCalls;
            m_Results.Resize(0);
        }
        CResults& m_Results;
        int m_cCalls = 0;
    } listener(results);
    results.SetCallback(&listener);
    ASSERT_TRUE(results.Resize(2));
    const float prgValues[6] = {1, 2, 3, 4, 5, 6};
    // N=2 and six values: the first half fills after two, the listener empties the store, and the
    // remaining four are neither stored nor announced.
    results.Push(prgValues, 6);
    EXPECT_EQ(listener.m_cCalls, 1);
    EXPECT_EQ(results.GetSize(), 0);
}

// Storage made ahead keeps what the halves hold, and pushes go on.
TEST_F(ListenedResults, ReserveKeepsTheHalvesAndThePosition)
{
    ASSERT_TRUE(results.Resize(2));
    for (float f : {1.0f, 2.0f, 3.0f})
        results.Push(f);
    // 1 and 2 finished the first half and 3 started the second; after Reserve, 4 completes that
    // half as if nothing had changed.
    ASSERT_TRUE(results.Reserve(64));
    results.Push(4.0f);
    ASSERT_EQ(listener.m_vHalves.size(), 2u);
    EXPECT_EQ(listener.m_vHalves[1], (std::vector<float>{3, 4}));
    std::vector<float> values(2, 9.0f);
    results.Read(2, values.data(), true, nullptr);
    EXPECT_EQ(values, (std::vector<float>{3, 4}));
}

TEST_F(ListenedResults, BufferOfSizeZeroDropsValues)
{
    // With no storage, pushes finish no half and the listener is never called; a read still
    // succeeds and yields zeros.
    ASSERT_TRUE(results.Resize(0));
    for (int i = 0; i < 10; ++i)
        results.Push(1.0f);
    EXPECT_TRUE(listener.m_vHalves.empty());
    std::vector<float> values(3, 9.0f);
    EXPECT_TRUE(results.Read(3, values.data(), true, nullptr));
    EXPECT_EQ(values, (std::vector<float>(3, 0.0f)));
}

// A results module (key 2) in the pre chain, fed by a ramp (key 1). An
// output is mapped, since marking starts from the mappings and the always-run
// modules.
static bool AddRampIntoResults(StreamRig& rig)
{
    CAudioStream& stream = rig.Stream();
    rig.Add<CTestRamp>(tm_ramp, ct_pre, 1);
    // Returns false if the results module cannot be added or wired to the ramp's output 0.
    if (!stream.AddModule(mt_results, ct_pre, 2) || !stream.Connect(ct_pre, 1, 0, ct_pre, 2, 0))
        return false;
    stream.MapOutput(0, 99, 0);
    return true;
}

// The results module records its input and is read through the stream.
TEST(ResultsModule, RecordsItsInputAndIsReachedThroughTheStream)
{
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    ASSERT_TRUE(AddRampIntoResults(rig));
    RecordingListener listener;
    // Only a results module takes a callback: the ramp at key 1 and the empty post-chain key 2
    // both refuse it.
    ASSERT_TRUE(stream.SetResultsCallback(ct_pre, 2, &listener));
    EXPECT_FALSE(stream.SetResultsCallback(ct_pre, 1, &listener));
    EXPECT_FALSE(stream.SetResultsCallback(ct_post, 2, &listener));
    // A size of 4 per half, applied during the first pass.
    rig.Post({MakeEvent(0, ct_pre, 2, et_setSize, 0.0f, 4)});
    stream.Start();
    rig.Run(10);
    // Ten ramp samples fill two halves of four, the second holding 4 to 7, and leave two values in
    // the next half, which nobody hears yet.
    ASSERT_EQ(listener.m_vHalves.size(), 2u);
    EXPECT_EQ(listener.m_vHalves[1], (std::vector<float>{4, 5, 6, 7}));

    std::vector<float> values(6, 9.0f);
    bool bAlreadyRead = true;
    // Six values from a half of four give 4 to 7 and then two zeros. Key 3 holds no module, so
    // GetResults fails there.
    ASSERT_TRUE(stream.GetResults(ct_pre, 2, 6, values.data(), false, &bAlreadyRead));
    EXPECT_FALSE(bAlreadyRead);
    EXPECT_EQ(values, (std::vector<float>{4, 5, 6, 7, 0, 0}));
    EXPECT_FALSE(stream.GetResults(ct_pre, 3, 6, values.data(), false, &bAlreadyRead));

    // A size of 0 leaves no storage; the module keeps running.
    rig.Post({MakeEvent(0, ct_pre, 2, et_setSize, 0.0f, 0)});
    rig.Run(10);
    // With no storage, no half finishes, so the listener's count stays at 2.
    EXPECT_EQ(listener.m_vHalves.size(), 2u);
    // Detaches the local listener before it goes out of scope.
    stream.SetResultsCallback(ct_pre, 2, nullptr);
}

// Size events arrive in a pass, on the audio thread: up to the module's
// reserved size they take the storage made with the module and allocate
// nothing, and the halves carry the values as before.
TEST(ResultsModule, SizeEventsUpToTheReservedSizeKeepTheStorageMadeWithTheModule)
{
    // Keeps where each half starts and the values of the latest one, so the test can see which
    // storage the store writes into.
    class HalfListener : public IResultsFinishedCallback
    {
    public:
        void ResultsFinished(int cCount, const float* pValues) override
        {
            m_vStarts.push_back(pValues);
            m_vLast.assign(pValues, pValues + cCount);
        }
        std::vector<const float*> m_vStarts;
        std::vector<float> m_vLast;
    };
    StreamRig rig(0, 1);
    CAudioStream& stream = rig.Stream();
    ASSERT_TRUE(AddRampIntoResults(rig));
    HalfListener listener;
    ASSERT_TRUE(stream.SetResultsCallback(ct_pre, 2, &listener));
    stream.Start();
    // One value per half until a size arrives: the first half starts the
    // storage.
    rig.Run(1);
    ASSERT_EQ(listener.m_vStarts.size(), 1u);
    const float* pStorage = listener.m_vStarts[0];
    // The reserved size, then 3, then half the reserved size: each size goes up or down from the
    // last, and none is above the reserved size.
    for (int cValues : {CModule_Results::kcReservedValues, 3, CModule_Results::kcReservedValues / 2})
    {
        // The size event restarts the store at its first half, so 2·N ramp samples give exactly
        // two halves.
        rig.Post({MakeEvent(0, ct_pre, 2, et_setSize, 0.0f, cValues)});
        listener.m_vStarts.clear();
        rig.Run(2 * cValues);
        ASSERT_EQ(listener.m_vStarts.size(), 2u) << cValues;
        // Both halves lie in the storage first seen, one at its start and one N values on, so the
        // same storage is reused for every size.
        EXPECT_EQ(listener.m_vStarts[0], pStorage) << cValues;
        EXPECT_EQ(listener.m_vStarts[1], pStorage + cValues) << cValues;
        ASSERT_EQ(listener.m_vLast.size(), static_cast<size_t>(cValues));
        // A half holds N consecutive ramp values, so its last exceeds its first by N−1, e.g. 2 for
        // N=3.
        EXPECT_EQ(listener.m_vLast.back() - listener.m_vLast.front(), static_cast<float>(cValues - 1)) << cValues;
    }
    stream.SetResultsCallback(ct_pre, 2, nullptr);
}

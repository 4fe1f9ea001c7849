#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "kab/flow/CCriticalSection.h"
#include "kab/flow/CLoadMeter.h"
#include "kab/flow/CModuleRegistry.h"
#include "kab/flow/CScopedLock.h"
#include "kab/flow/FastCopy.h"
#include "kab/flow/ModuleType.h"
#include "kab/flow/TrackedMalloc.h"
#include "StreamFixture.h"

TEST(CriticalSection, ReentersAndIsFreeAfterAsManyLeaves)
{
    CCriticalSection lock;
    lock.Enter();
    {
        CScopedLock again(lock);
    }
    lock.Enter();
    lock.Leave();
    lock.Leave();
    auto other = std::async(std::launch::async, [&lock] {
        CScopedLock scoped(lock);
        return true;
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(other.get());
}

TEST(CriticalSection, HeldLockMakesAnotherThreadWait)
{
    CCriticalSection lock;
    lock.Enter();
    auto other = std::async(std::launch::async, [&lock] {
        CScopedLock scoped(lock);
        return true;
    });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    lock.Leave();
    EXPECT_TRUE(other.get());
}

TEST(TrackedMalloc, RefusesNegativeSizesAndFreesNull)
{
    EXPECT_EQ(TrackedMalloc(-4, __FILE__, __LINE__), nullptr);
    void* pBlock = TrackedMalloc(0, __FILE__, __LINE__);
    EXPECT_NE(pBlock, nullptr);
    TrackedFree(pBlock);
    TrackedFree(nullptr);
}

// Every length crosses a different mix of 64-byte, 16-byte, word and byte
// groups; the bytes around the destination must stay untouched.
TEST(FastCopy, CopiesEveryLengthExactlyAndNothingBeyond)
{
    std::vector<unsigned char> source(300);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 7 + 3);
    for (int cb = 0; cb <= 200; ++cb)
        for (int offset = 0; offset < 3; ++offset)
        {
            std::vector<unsigned char> destination(260, 0xEE);
            FastCopy(destination.data() + 4 + offset, source.data() + offset, cb);
            ASSERT_EQ(std::memcmp(destination.data() + 4 + offset, source.data() + offset, cb), 0)
                << cb;
            for (int i = 0; i < 4 + offset; ++i)
                ASSERT_EQ(destination[i], 0xEE);
            for (size_t i = 4 + offset + cb; i < destination.size(); ++i)
                ASSERT_EQ(destination[i], 0xEE) << cb;
        }
}

TEST(FastFill, FillsEveryCountExactlyAndNothingBeyond)
{
    for (int c = 0; c <= 150; ++c)
    {
        std::vector<float> buffer(160, -1.0f);
        FastFill(buffer.data() + 1, 0.25f, c);
        EXPECT_EQ(buffer[0], -1.0f);
        for (int i = 1; i <= c; ++i)
            ASSERT_EQ(buffer[i], 0.25f) << c;
        for (size_t i = c + 1; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], -1.0f) << c;
    }
}

static CModule* CreateOtherCopy()
{
    return new CTestAdd;
}

TEST(ModuleRegistry, KeepsTheFirstFactoryAndAnswersUnknownIdsWithNull)
{
    CModuleRegistry registry;
    registry.Register(7, CreateTestModule<CTestCopy>);
    registry.Register(7, CreateOtherCopy);
    CModule* pModule = registry.Create(7);
    EXPECT_NE(dynamic_cast<CTestCopy*>(pModule), nullptr);
    delete pModule;
    EXPECT_EQ(registry.Create(8), nullptr);
}

TEST(ModuleRegistry, StreamLeavesUnassignedAndUnbuiltEngineIdsUnregistered)
{
    CAudioStream stream;
    EXPECT_FALSE(stream.AddModule(29, ct_pre, 1));
    EXPECT_FALSE(stream.AddModule(31, ct_pre, 2));
    EXPECT_FALSE(stream.AddModule(43, ct_pre, 3));
    EXPECT_TRUE(stream.AddModule(mt_results, ct_pre, 4));
    EXPECT_EQ(stream.GetChain(ct_pre)->GetModuleCount(), 1);
}

TEST(LoadMeter, OneMillisecondOf512SamplesAt44100IsAbout8Point6Percent)
{
    CLoadMeter meter;
    EXPECT_EQ(meter.GetAverage(), 0.0f);
    meter.Start(44100.0f, 512);
    meter.AddMeasurement(1000.0f);
    EXPECT_NEAR(meter.GetAverage(), 8.613f, 0.001f);
}

TEST(LoadMeter, AveragesOnlyTheLast24Passes)
{
    CLoadMeter meter;
    // Passes 1..30 load 1..30 percent; the last 24 are 7..30, mean 18.5.
    for (int i = 1; i <= 30; ++i)
    {
        meter.Start(10000.0f, 100);
        meter.AddMeasurement(static_cast<float>(i) * 100.0f);
    }
    EXPECT_FLOAT_EQ(meter.GetAverage(), 18.5f);
}

TEST(LoadMeter, PassOfNoSamplesRecordsNothing)
{
    CLoadMeter meter;
    meter.Start(44100.0f, 512);
    meter.AddMeasurement(1000.0f);
    meter.Start(44100.0f, 0);
    meter.AddMeasurement(1000.0f);
    meter.Stop();
    EXPECT_NEAR(meter.GetAverage(), 8.613f, 0.001f);
}

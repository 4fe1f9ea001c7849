/*
 * Checks a set of engine services, each test on its own. The critical section must allow re-entry
 * and block other threads. Tracked allocation, the fast copy and fill routines and the finite-only
 * copies are checked on edge sizes and exact bits. The module registry and a stream's module
 * registration are checked by id, and the load meter's average by worked numbers. Tests that need
 * a second thread run it with std::async and wait with a timeout, so a deadlock fails the test
 * instead of hanging it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <typeinfo>
#include <vector>

#include "kab/platform/CCriticalSection.h"
#include "kab/flow/CLoadMeter.h"
#include "kab/flow/CModuleRegistry.h"
#include "kab/platform/CScopedLock.h"
#include "kab/platform/FastCopy.h"
#include "kab/flow/ModuleType.h"
#include "kab/platform/TrackedMalloc.h"
#include "kab/module/CModule_ADSR.h"
#include "kab/module/CModule_DbgDump.h"
#include "kab/module/CModule_FadeIn.h"
#include "kab/module/CModule_FadeOut.h"
#include "kab/module/CModule_PhSamplePlayer.h"
#include "kab/module/CModule_PhasorRamp.h"
#include "kab/module/CModule_Table.h"
#include "support/StreamRig.h"

TEST(CriticalSection, ReentersAndIsFreeAfterAsManyLeaves)
{
    CCriticalSection lock;
    lock.Enter();
    {
        CScopedLock again(lock);
    }
    // The same thread enters a second time without blocking, and the scoped lock has already left,
    // so the two Leave calls balance the two Enter calls.
    lock.Enter();
    lock.Leave();
    lock.Leave();
    // The other thread can acquire the lock only if every entry by this thread was undone; the
    // bounded wait turns a leftover entry into a failure.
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
    // The timeout shows the second thread is still waiting while the lock is held; after Leave,
    // get() can return.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    lock.Leave();
    EXPECT_TRUE(other.get());
}

TEST(TrackedMalloc, RefusesNegativeSizesAndFreesNull)
{
    // A negative size returns null, but a zero size still returns a real block that has to be
    // freed, and freeing null is accepted.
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
            // The 4-byte prefix and the tail of 0xEE bytes are sentinels that catch writes before
            // or past the copy; offsets 0 to 2 shift both pointers off their usual alignment.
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
        // Filling from index 1 leaves buffer[0] as a sentinel for underruns, and the 160-float
        // buffer keeps room after the largest count of 150.
        FastFill(buffer.data() + 1, 0.25f, c);
        EXPECT_EQ(buffer[0], -1.0f);
        for (int i = 1; i <= c; ++i)
            ASSERT_EQ(buffer[i], 0.25f) << c;
        for (size_t i = c + 1; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], -1.0f) << c;
    }
}

// Every special value at every lane of the vector form and in the tail that
// the plain form copies, for each length: both forms give its expected bits,
// and nothing beyond the samples is written.
TEST(CopyFinite, VectorAndPlainFormsKeepFiniteBitsAndZeroTheRest)
{
    struct Case
    {
        uint32_t uIn;
        uint32_t uOut;
    };
    // Each NaN or infinity must come out as zero bits, and every finite value, including -0 and
    // denormals, keeps its exact bits.
    const Case krgCases[] = {
        {0x7fc00000u, 0u},          // quiet NaN
        {0xffc00001u, 0u},          // negative NaN with a payload
        {0x7f800001u, 0u},          // signalling NaN
        {0x7f800000u, 0u},          // +infinity
        {0xff800000u, 0u},          // -infinity
        {0x80000000u, 0x80000000u}, // -0
        {0x00000001u, 0x00000001u}, // least denormal
        {0x807fffffu, 0x807fffffu}, // greatest negative denormal
        {0x7f7fffffu, 0x7f7fffffu}, // greatest finite
        {0xff7fffffu, 0xff7fffffu}, // least finite
        {0x3f800000u, 0x3f800000u}, // 1
    };
    using Copy = void (*)(float*, const float*, int);
    for (const Copy fnCopy : {Copy(&CopyFinite), Copy(&CopyFinitePlain)})
        for (const Case& c : krgCases)
            for (int cCount = 0; cCount <= 19; ++cCount)
                for (int iAt = 0; iAt < cCount; ++iAt)
                {
                    // Every other element is a finite filler, so only the special value at iAt can
                    // change the output.
                    std::vector<uint32_t> vIn(20, 0x40000000u);
                    vIn[static_cast<size_t>(iAt)] = c.uIn;
                    std::vector<float> vSource(20);
                    std::memcpy(vSource.data(), vIn.data(), 20 * sizeof(float));
                    // One float more than the source, so index cCount through 20 must keep -3
                    // after the copy, even at the largest count of 19.
                    std::vector<float> vDestination(21, -3.0f);
                    fnCopy(vDestination.data(), vSource.data(), cCount);
                    std::vector<uint32_t> vOut(21);
                    // The result is compared as bits because a float compare treats -0 as equal to
                    // 0 and never finds a NaN equal to anything.
                    std::memcpy(vOut.data(), vDestination.data(), 21 * sizeof(float));
                    for (int i = 0; i < cCount; ++i)
                        ASSERT_EQ(vOut[static_cast<size_t>(i)], i == iAt ? c.uOut : 0x40000000u)
                            << std::hex << c.uIn << std::dec << " count " << cCount << " at " << iAt;
                    for (int i = cCount; i < 21; ++i)
                        ASSERT_EQ(vDestination[static_cast<size_t>(i)], -3.0f) << cCount;
                }
}

// A factory of a different class, so the test can tell which of two registrations under one id
// wins.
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
    // The second Register under id 7 was ignored, so Create still builds the type from the first
    // factory.
    EXPECT_NE(dynamic_cast<CTestCopy*>(pModule), nullptr);
    delete pModule;
    EXPECT_EQ(registry.Create(8), nullptr);
}

// Every engine id from 0 to 42 makes its module; 29, 31 and the ids past the
// table make none. The newer classes make their own type with their ports.
TEST(ModuleRegistry, StreamRegistersEveryEngineIdAndNoOther)
{
    CAudioStream stream;
    int iKey = 1;
    for (int iType = mt_inertiaV; iType <= mt_genFilter; ++iType)
    {
        const bool bAssigned = iType != 29 && iType != 31;
        EXPECT_EQ(stream.AddModule(iType, ct_pre, iKey), bAssigned) << iType;
        // iKey advances only after a successful add, so each module gets a fresh key and the
        // chain's module count is iKey - 1.
        iKey += bAssigned ? 1 : 0;
    }
    EXPECT_FALSE(stream.AddModule(43, ct_pre, iKey));
    EXPECT_EQ(stream.GetChain(ct_pre)->GetModuleCount(), iKey - 1);

    struct Row
    {
        int iType;
        const std::type_info& type;
        int cInputs;
        int cOutputs;
    };
    const Row kprgRows[] = {
        {mt_adsr, typeid(CModule_ADSR), 0, 1},
        {mt_fadeIn, typeid(CModule_FadeIn), 1, 1},
        {mt_fadeOut, typeid(CModule_FadeOut), 1, 1},
        {mt_phasorRamp, typeid(CModule_PhasorRamp), 3, 1},
        {mt_phSamplePlayer, typeid(CModule_PhSamplePlayer), 1, 1},
        {mt_dbgDump, typeid(CModule_DbgDump), 1, 0},
        {mt_table, typeid(CModule_Table), 0, 1},
    };
    // A fresh stream whose module keys equal their type ids, so FindModule(row.iType) finds the
    // module just added.
    CAudioStream other;
    for (const Row& row : kprgRows)
    {
        ASSERT_TRUE(other.AddModule(row.iType, ct_post, row.iType)) << row.iType;
        CModule* pModule = other.GetChain(ct_post)->FindModule(row.iType);
        // typeid of the dereferenced pointer gives the module's dynamic type, not CModule.
        EXPECT_EQ(typeid(*pModule), row.type);
        EXPECT_EQ(pModule->GetInputCount(), row.cInputs);
        EXPECT_EQ(pModule->GetOutputCount(), row.cOutputs);
    }
}

TEST(LoadMeter, OneMillisecondOf512SamplesAt44100IsAbout8Point6Percent)
{
    CLoadMeter meter;
    EXPECT_EQ(meter.GetAverage(), 0.0f);
    // A pass of 512 samples at 44100 Hz lasts about 11.61 ms, so 1 ms of work is 1 / 11.61, about
    // 8.613 percent.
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
        // 100 samples at 10000 Hz is a 10 ms pass, so a measurement of i * 100 is i percent on the
        // same scale as above.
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
    // A pass of zero samples has no length, so the measurement after it and the Stop leave the
    // single earlier 8.613 percent as the average.
    meter.Start(44100.0f, 0);
    meter.AddMeasurement(1000.0f);
    meter.Stop();
    EXPECT_NEAR(meter.GetAverage(), 8.613f, 0.001f);
}

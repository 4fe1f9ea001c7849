#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <vector>

#include "SampleSource.h"
#include "kab/flow/CAudioStream.h"
#include "kab/sample/CInterpolator.h"
#include "kab/sample/CSampleBlock.h"
#include "kab/sample/CSampleCursor.h"
#include "kab/sample/CSamplePool.h"

namespace
{
const int kcBlock = CSampleBlock::kcSamples;

class SamplePoolTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Pool.SetStreamCallback(&m_Source); }
    int Add(const char* szPath, int cSamples, float fRate = 44100.0f)
    {
        const StreamInfo info = FileInfo(szPath, cSamples, fRate);
        return m_Pool.Register(&info);
    }

    CCountingSource m_Source;
    CSamplePool m_Pool;
};
}  // namespace

// 600000 samples make blocks 0, 1 and 2: each holds its stretch at buffer
// index 8 + s - start, with the neighbours' samples as guards, silence where
// the stream has none, and nothing past the last block.
TEST_F(SamplePoolTest, BlocksHoldTheirStretchWithGuardSamples)
{
    const int iSample = Add("long.wav", 600000);
    struct Expected
    {
        float fStart;
        float fEnd;
        float fOffset;
        int iFirstRead;
        int cRead;
    };
    const Expected prgBlocks[] = {{0.0f, 262144.0f, 0.0f, 0, 262152},
                                  {262144.0f, 524288.0f, 8.0f, 262136, 262160},
                                  {524288.0f, 600000.0f, 8.0f, 524280, 75720}};
    for (int iIndex = 0; iIndex < 3; ++iIndex)
    {
        SCOPED_TRACE(iIndex);
        const Expected& e = prgBlocks[iIndex];
        CSampleBlock* pBlock = m_Pool.GetBlock(iSample, iIndex);
        ASSERT_NE(pBlock, nullptr);
        EXPECT_EQ(pBlock->GetStart(), e.fStart);
        EXPECT_EQ(pBlock->GetEnd(), e.fEnd);
        EXPECT_EQ(pBlock->GetOffset(), e.fOffset);
        ASSERT_EQ(m_Source.m_vReads.size(), static_cast<size_t>(iIndex + 1));
        EXPECT_EQ(m_Source.m_vReads.back().iFirst, e.iFirstRead);
        EXPECT_EQ(m_Source.m_vReads.back().cCount, e.cRead);
        const float* pBuffer = pBlock->GetBuffer();
        const long iStart = static_cast<long>(e.fStart);
        const long cHeld = static_cast<long>(e.fEnd - e.fStart);
        for (long k = 0; k < CSampleBlock::kcGuard + cHeld + CSampleBlock::kcGuard; ++k)
        {
            const long s = iStart + k - CSampleBlock::kcGuard;
            ASSERT_EQ(pBuffer[k], s >= 0 && s < 600000 ? StreamSample(s) : 0.0f) << k;
        }
        // A second request shares the cached block.
        EXPECT_EQ(m_Pool.GetBlock(iSample, iIndex), pBlock);
        EXPECT_EQ(m_Source.m_vReads.size(), static_cast<size_t>(iIndex + 1));
        EXPECT_EQ(pBlock->GetReferenceCount(), 2);
    }
    for (const int iIndex : {-1, 3, 1 << 20})
        EXPECT_EQ(m_Pool.GetBlock(iSample, iIndex), nullptr) << iIndex;
    EXPECT_EQ(m_Pool.GetBlock(iSample + 1, 0), nullptr);
    EXPECT_EQ(m_Source.m_vReads.size(), 3u);
}

TEST_F(SamplePoolTest, RegisteringNamesEachSampleOnce)
{
    EXPECT_EQ(m_Pool.Register(nullptr), 0);
    const int iFirst = Add("a.wav", 100);
    EXPECT_EQ(iFirst, 1);
    EXPECT_EQ(Add("a.wav", 100), iFirst);
    const int iSecond = Add("b.wav", 100);
    EXPECT_EQ(iSecond, 2);

    // Built-in resources compare by id.
    StreamInfo resource = FileInfo("", 100);
    resource.iKind = 1;
    const int32_t iResource = 7;
    std::memcpy(resource.szPath, &iResource, sizeof iResource);
    const int iThird = m_Pool.Register(&resource);
    EXPECT_EQ(iThird, 3);
    EXPECT_EQ(m_Pool.Register(&resource), iThird);

    // A path that fills the field without its terminator is stored ended.
    StreamInfo unterminated = FileInfo("", 100);
    std::memset(unterminated.szPath, 'x', sizeof unterminated.szPath);
    const int iFourth = m_Pool.Register(&unterminated);
    ASSERT_NE(m_Pool.GetDescriptor(iFourth), nullptr);
    EXPECT_EQ(m_Pool.GetDescriptor(iFourth)->szPath[sizeof unterminated.szPath - 1], '\0');
    EXPECT_EQ(m_Pool.GetDescriptor(99), nullptr);

    // A released sample is not handed out again; ids are never reused.
    m_Pool.Release(iFirst);
    EXPECT_EQ(Add("a.wav", 100), iFourth + 1);
}

// Ten blocks in use and an eleventh request: the cache grows past its size.
// Otherwise a full cache reuses the unreferenced block touched longest ago,
// before the current tick.
TEST_F(SamplePoolTest, AFullCacheReusesTheBlockUnusedLongest)
{
    const int iSample = Add("long.wav", 12 * kcBlock);
    std::vector<CSampleBlock*> vBlocks;
    for (int i = 0; i < 10; ++i)
        vBlocks.push_back(m_Pool.GetBlock(iSample, i));
    EXPECT_EQ(m_Pool.GetBlockCount(), 10);
    CSampleBlock* pEleventh = m_Pool.GetBlock(iSample, 10);
    ASSERT_NE(pEleventh, nullptr);
    EXPECT_EQ(m_Pool.GetBlockCount(), 11);

    // Blocks 3 and 5 are released at ticks 2 and 3; at tick 4 the next load
    // takes block 3's place.
    m_Pool.Tick();
    vBlocks[3]->Touch(m_Pool.GetClock());
    vBlocks[3]->Release();
    m_Pool.Tick();
    vBlocks[5]->Touch(m_Pool.GetClock());
    vBlocks[5]->Release();
    m_Pool.Tick();
    CSampleBlock* pTwelfth = m_Pool.GetBlock(iSample, 11);
    EXPECT_EQ(pTwelfth, vBlocks[3]);
    EXPECT_EQ(pTwelfth->GetIndex(), 11);
    EXPECT_EQ(m_Pool.GetBlockCount(), 11);
}

// 0.5 s of a 44100 Hz sample is sample 22050, at buffer index 22058 of block 0.
// Reads across a block boundary match an interpolator over the whole stream,
// and positions outside the sample read silence without asking for a block.
TEST_F(SamplePoolTest, CursorReadsTheStreamAcrossBlocks)
{
    const int cSamples = 2 * kcBlock + 100;
    const int iSample = Add("long.wav", cSamples);
    CSampleCursor cursor;
    cursor.Init(&m_Pool);
    cursor.SetSample(iSample);
    EXPECT_EQ(cursor.Read(0.5f), StreamSample(22050));
    EXPECT_EQ(cursor.GetLastBufferIndex(), 22058.0f);
    ASSERT_NE(cursor.GetBlock(), nullptr);
    EXPECT_EQ(cursor.GetBlock()->GetIndex(), 0);

    // At a rate of 2^15 every position below is exact in seconds.
    const float kfExactRate = 32768.0f;
    const int iExact = Add("exact.wav", cSamples, kfExactRate);
    cursor.SetSample(iExact);
    EXPECT_EQ(cursor.GetBlock(), nullptr);
    std::vector<float> vWhole(static_cast<size_t>(cSamples));
    for (int s = 0; s < cSamples; ++s)
        vWhole[s] = StreamSample(s);
    for (const int iType : {0, 1, 2})
    {
        SCOPED_TRACE(iType);
        std::unique_ptr<CInterpolator> pReference(CreateInterpolator(iType));
        pReference->SetBuffer(cSamples, vWhole.data());
        cursor.SetInterpolator(iType);
        for (const float fBoundary : {static_cast<float>(kcBlock), static_cast<float>(2 * kcBlock),
                                      static_cast<float>(cSamples)})
            for (float x = fBoundary - 3.0f; x < fBoundary + 3.0f; x += 0.25f)
            {
                const float fExpected = x < cSamples ? pReference->ReadZeroPadded(x) : 0.0f;
                ASSERT_EQ(cursor.Read(x / kfExactRate), fExpected) << x;
            }
    }

    cursor.Release();
    const int cReads = m_Source.m_cReads;
    for (const float fSeconds : {-1.0f, -10.0f, cSamples / kfExactRate, 1e9f,
                                 std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(cursor.Read(fSeconds), 0.0f) << fSeconds;
    EXPECT_EQ(cursor.GetBlock(), nullptr);
    EXPECT_EQ(m_Source.m_cReads, cReads);
}

// The housekeeping trims a cache over its size, drops a released sample once
// its blocks are unused, and reads ahead of the blocks in use; it expires
// nothing while the stream has no rate.
TEST_F(SamplePoolTest, HousekeepingTrimsPurgesAndPrefetches)
{
    CAudioStream stream;
    CSamplePool& pool = stream.GetSamplePool();
    pool.SetStreamCallback(&m_Source);
    const StreamInfo info = FileInfo("long.wav", 14 * kcBlock);
    const int iSample = pool.Register(&info);
    std::vector<CSampleBlock*> vBlocks;
    for (int i = 0; i < 12; ++i)
        vBlocks.push_back(pool.GetBlock(iSample, i));
    pool.Tick();
    for (CSampleBlock* pBlock : vBlocks)
    {
        pBlock->Touch(pool.GetClock());
        pBlock->Release();
    }
    pool.Tick();
    // No rate: 12 blocks, one trimmed per round, none expired.
    pool.Housekeeping();
    EXPECT_EQ(pool.GetBlockCount(), 11);

    // Playback holding block 12 gets block 13 read ahead.
    CSampleBlock* pHeld = pool.GetBlock(iSample, 12);
    const int cReads = m_Source.m_cReads;
    pool.Housekeeping();
    EXPECT_EQ(m_Source.m_cReads, cReads + 1);
    EXPECT_EQ(m_Source.m_vReads.back().iFirst, 13 * kcBlock - CSampleBlock::kcGuard);
    pHeld->Release();

    pool.Release(iSample);
    while (pool.GetBlockCount() > pool.GetMaxBlocks())
        pool.Housekeeping();
    pool.Housekeeping();
    EXPECT_EQ(pool.GetDescriptor(iSample), nullptr);
    EXPECT_EQ(pool.GetBlock(iSample, 0), nullptr);
}

// Blocks unused for 10 T ticks, T = int(15728640 / (rate / 256)), expire once
// the cache is over its size.
TEST_F(SamplePoolTest, UnusedBlocksExpireAtTheStreamsRate)
{
    CAudioStream stream;
    stream.SetSampleRate(44100.0f);
    CSamplePool& pool = stream.GetSamplePool();
    pool.SetStreamCallback(&m_Source);
    const StreamInfo info = FileInfo("long.wav", 14 * kcBlock);
    const int iSample = pool.Register(&info);
    std::vector<CSampleBlock*> vBlocks;
    for (int i = 0; i < 13; ++i)
        vBlocks.push_back(pool.GetBlock(iSample, i));
    for (CSampleBlock* pBlock : vBlocks)
        pBlock->Release();  // used at tick 1 only
    const int iT = static_cast<int>(15728640.0 / (44100.0 / 256.0));
    for (int i = 0; i < 10 * iT; ++i)
        pool.Tick();
    pool.Housekeeping();
    EXPECT_EQ(pool.GetBlockCount(), 12);  // trimmed by one, none expired yet
    pool.Tick();
    pool.Housekeeping();
    EXPECT_EQ(pool.GetBlockCount(), 0);
}

// Releasing with the worker running returns; stopping it returns promptly.
TEST_F(SamplePoolTest, WorkerStopsWithoutWaitingOnThePool)
{
    CAudioStream stream;
    stream.SetSampleRate(48000.0f);
    CSamplePool& pool = stream.GetSamplePool();
    pool.SetStreamCallback(&m_Source);
    ASSERT_EQ(pool.StartWorker(), 0);
    for (int i = 0; i < 20; ++i)
    {
        std::future<void> done = std::async(std::launch::async, [&] { pool.Release(12345); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        ASSERT_EQ(pool.StartWorker(), 0);
    }
    const auto tStart = std::chrono::steady_clock::now();
    pool.StopWorker();
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(1));
}

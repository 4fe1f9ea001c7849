#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "SampleSource.h"
#include "kab/flow/CAudioStream.h"
#include "kab/sample/CSampleBlock.h"
#include "kab/sample/CSampleCursor.h"
#include "kab/sample/CSamplePool.h"

// The pool's worker runs its housekeeping while an audio thread reads a sample
// of more blocks than the cache holds, jumping between them (so blocks are
// loaded, reused and trimmed under it), and a third thread registers, reads
// and releases other samples. Every read must give the stream's sample; the
// program also runs under ThreadSanitizer.
TEST(SamplePoolThreads, WorkerAudioAndControlThreadsShareThePool)
{
    const int kcBlock = CSampleBlock::kcSamples;
    const float kfRate = 32768.0f;  // positions exact in seconds
    CAudioStream stream;
    stream.SetSampleRate(48000.0f);
    CSamplePool& pool = stream.GetSamplePool();
    CCountingSource source;
    source.m_bRecord = false;
    pool.SetStreamCallback(&source);
    const int cSamples = 14 * kcBlock + 1000;
    const StreamInfo info = FileInfo("long.wav", cSamples, kfRate);
    const int iSample = pool.Register(&info);
    ASSERT_EQ(pool.StartWorker(), 0);

    std::atomic<int> cWrong{0};
    std::atomic<bool> bDone{false};
    std::thread audio([&] {
        CSampleCursor cursor;
        cursor.Init(&pool);
        cursor.SetSample(iSample);
        cursor.SetInterpolator(0);
        long iPosition = 0;
        for (int iPass = 0; iPass < 400; ++iPass)
        {
            for (int i = 0; i < 8; ++i)
            {
                if (cursor.Read(static_cast<float>(iPosition) / kfRate) != StreamSample(iPosition))
                    ++cWrong;
                iPosition = (iPosition + kcBlock / 7 + 13) % cSamples;
            }
            pool.Tick();
        }
        cursor.Release();
        bDone = true;
    });
    std::thread control([&] {
        for (int i = 0; !bDone; ++i)
        {
            const std::string sPath = "other" + std::to_string(i % 3) + ".wav";
            const StreamInfo other = FileInfo(sPath.c_str(), 2 * kcBlock);
            const int iOther = pool.Register(&other);
            if (CSampleBlock* pBlock = pool.GetBlock(iOther, i % 2))
            {
                const long iFifth = static_cast<long>(i % 2) * kcBlock + 5;
                if (pBlock->GetBuffer()[CSampleBlock::kcGuard + 5] != StreamSample(iFifth))
                    ++cWrong;
                pBlock->Touch(pool.GetClock());
                pBlock->Release();
            }
            pool.Release(iOther);
            pool.Release(987654);  // no such sample
        }
    });
    audio.join();
    control.join();
    pool.StopWorker();
    EXPECT_EQ(cWrong, 0);
    EXPECT_GT(source.m_cReads, 14);
}

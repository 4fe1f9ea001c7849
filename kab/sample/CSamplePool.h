#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "kab/platform/CCriticalSection.h"
#include "kab/sample/CWorkerThread.h"
#include "kab/sample/StreamInfo.h"

class CAudioStream;
class CSampleBlock;
class IStreamCallback;

// The stream's pool of recorded samples and their cached blocks, loaded on
// demand through the host's IStreamCallback. It keeps the use clock that
// drives block eviction, and can run its housekeeping (prefetching the blocks
// that playback will want next, trimming the cache back to its size) on a
// worker thread.
//
// The pool lock guards the records, the block map and the clock, and is taken
// before a block's own lock. A block is loaded on the thread that asks for it.
class CSamplePool
{
public:
    static constexpr int kcDefaultMaxBlocks = 10;

    CSamplePool();
    ~CSamplePool();
    CSamplePool(const CSamplePool&) = delete;
    CSamplePool& operator=(const CSamplePool&) = delete;

    void SetOwner(CAudioStream* pStream) { m_pStream = pStream; }
    void SetStreamCallback(IStreamCallback* pCallback) { m_pCallback = pCallback; }
    IStreamCallback* GetStreamCallback() const { return m_pCallback; }
    CAudioStream* GetOwner() const { return m_pStream; }

    // The id of the sample the descriptor names: a sample still registered
    // under the same path (kind 0) or resource id keeps its id, any other gets
    // the next one (from 1, never reused). 0 for null.
    int Register(const StreamInfo* pInfo);
    // The housekeeping deletes a released sample once none of its blocks is
    // in use. With no sample left at all the worker stops.
    void Release(int iSample);
    // The stored descriptor, or null. The housekeeping may delete a released
    // sample's record at any time: other threads take a copy instead.
    const StreamInfo* GetDescriptor(int iSample);
    // Copies the descriptor; false for an unknown sample.
    bool CopyDescriptor(int iSample, StreamInfo* pInfo);
    // Adds cCount free blocks with their buffers, so that later loads need
    // not allocate.
    void Preallocate(int cCount);
    // The block of the sample's samples index × 2^18 on, loaded if it is not
    // cached, with a reference the caller gives back with
    // CSampleBlock::Release. Null for an unknown sample, a block outside it, or
    // a failed allocation.
    CSampleBlock* GetBlock(int iSample, int iIndex);

    // Advances the use clock by one; the stream's pass calls it once per
    // sub-block. Only that pass writes the clock, so the tick and a reading
    // take no lock.
    void Tick();
    int GetClock() const { return m_iClock.load(std::memory_order_relaxed); }

    // The worker thread that runs Housekeeping; 0 or the thread library's
    // error.
    int StartWorker();
    void StopWorker();
    // One round of housekeeping: purge released samples, trim and expire the
    // cache, prefetch the blocks after those in use and after the most recent.
    // Each step holds the pool lock and is followed by a 1 ms pause.
    int Housekeeping();

    int GetBlockCount();
    int GetMaxBlocks() const { return m_cMaxBlocks; }

private:
    struct SampleRecord
    {
        int32_t iSample;
        bool bReleased;
        StreamInfo info;
    };
    typedef std::multimap<int, CSampleBlock*> BlockMap;

    static int RunHousekeeping(void* pPool);
    CSampleBlock* AllocateBlock(int iSample, int iIndex);
    CSampleBlock* LoadBlock(const SampleRecord& record, int iIndex);
    void DeleteBlock(BlockMap::iterator it);
    CSampleBlock* OldestTouchedUnreferenced(BlockMap::iterator* pIt);
    void Purge();
    void Trim();
    void Expire();
    void PrefetchAhead();
    void PrefetchRecent();
    void Fetch(int iSample, int iIndex);
    bool ReachesEnd(CSampleBlock* pBlock);
    static void Pause();

    CAudioStream* m_pStream = nullptr;
    CCriticalSection m_Lock;
    int32_t m_iNextSample = 1;
    int32_t m_cMaxBlocks = kcDefaultMaxBlocks;
    std::atomic<int32_t> m_iClock{1};
    std::map<int, SampleRecord> m_Records;
    // Keyed by sample id; free blocks under kiFreeBlock.
    BlockMap m_Blocks;
    IStreamCallback* m_pCallback = nullptr;
    CWorkerThread m_Worker;
};

#include "kab/sample/CSamplePool.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <time.h>

#include "kab/flow/CAudioStream.h"
#include "kab/platform/CScopedLock.h"
#include "kab/platform/FastCopy.h"
#include "kab/sample/CSampleBlock.h"
#include "kab/sample/IStreamCallback.h"

namespace
{
// The block map's key for blocks that belong to no sample.
const int kiFreeBlock = -1;
// Blocks unused this many clock ticks (sub-blocks) of 256 samples make about a
// minute of audio at any rate: T in the expiry is this over (rate / 256).
const double kdExpiryScale = 15728640.0;
}  // namespace

CSamplePool::CSamplePool()
{
    m_Worker.SetCallback(&CSamplePool::RunHousekeeping);
    m_Worker.SetContext(this);
}

// The worker is stopped first: its housekeeping may be waiting for the lock.
CSamplePool::~CSamplePool()
{
    m_Worker.Stop();
    for (BlockMap::value_type& entry : m_Blocks)
        delete entry.second;
}

int CSamplePool::Register(const StreamInfo* pInfo)
{
    if (pInfo == nullptr)
        return 0;
    CScopedLock lock(m_Lock);
    for (const std::pair<const int, SampleRecord>& entry : m_Records)
    {
        const SampleRecord& record = entry.second;
        // A released sample is on its way out: registering it again makes a
        // new record rather than hand out an id about to be purged.
        if (record.bReleased)
            continue;
        if (pInfo->iKind != 0)
        {
            if (record.info.iKind != 0 && std::memcmp(record.info.szPath, pInfo->szPath, 4) == 0)
                return entry.first;
        }
        else if (record.info.iKind == 0 &&
                 std::strncmp(record.info.szPath, pInfo->szPath, sizeof pInfo->szPath) == 0)
        {
            return entry.first;
        }
    }
    if (m_iNextSample == INT32_MAX)
        return 0;
    const int iSample = m_iNextSample++;
    SampleRecord record{iSample, false, *pInfo};
    // A path without its terminator ends at the last byte.
    record.info.szPath[sizeof record.info.szPath - 1] = '\0';
    m_Records.emplace(iSample, record);
    return iSample;
}

// The worker is stopped after the lock is left: its housekeeping may be
// waiting for it.
void CSamplePool::Release(int iSample)
{
    bool bEmpty;
    {
        CScopedLock lock(m_Lock);
        const std::map<int, SampleRecord>::iterator it = m_Records.find(iSample);
        if (it != m_Records.end())
            it->second.bReleased = true;
        bEmpty = m_Records.empty();
    }
    if (bEmpty)
        m_Worker.Stop();
}

const StreamInfo* CSamplePool::GetDescriptor(int iSample)
{
    CScopedLock lock(m_Lock);
    const std::map<int, SampleRecord>::const_iterator it = m_Records.find(iSample);
    return it != m_Records.end() ? &it->second.info : nullptr;
}

bool CSamplePool::CopyDescriptor(int iSample, StreamInfo* pInfo)
{
    CScopedLock lock(m_Lock);
    const std::map<int, SampleRecord>::const_iterator it = m_Records.find(iSample);
    if (it == m_Records.end())
        return false;
    *pInfo = it->second.info;
    return true;
}

void CSamplePool::Preallocate(int cCount)
{
    for (int i = 0; i < cCount; ++i)
    {
        CSampleBlock* pBlock = new (std::nothrow) CSampleBlock;
        if (pBlock == nullptr || !pBlock->Allocate())
        {
            delete pBlock;
            return;
        }
        CScopedLock lock(m_Lock);
        m_Blocks.emplace(kiFreeBlock, pBlock);
    }
}

CSampleBlock* CSamplePool::GetBlock(int iSample, int iIndex)
{
    CScopedLock lock(m_Lock);
    const std::map<int, SampleRecord>::const_iterator itRecord = m_Records.find(iSample);
    if (itRecord == m_Records.end())
        return nullptr;
    // Only blocks that hold samples of the stream exist.
    if (iIndex < 0 || (static_cast<int64_t>(iIndex) << CSampleBlock::kiSizeShift) >=
                          itRecord->second.info.cSamples)
        return nullptr;
    const std::pair<BlockMap::iterator, BlockMap::iterator> range = m_Blocks.equal_range(iSample);
    for (BlockMap::iterator it = range.first; it != range.second; ++it)
        if (it->second->GetIndex() == iIndex)
        {
            it->second->AddReference();
            return it->second;
        }
    return LoadBlock(itRecord->second, iIndex);
}

// Reads the block with its guard samples: the neighbours' samples where the
// stream has them, silence before its start and after its end.
CSampleBlock* CSamplePool::LoadBlock(const SampleRecord& record, int iIndex)
{
    CSampleBlock* pBlock = AllocateBlock(record.iSample, iIndex);
    if (pBlock == nullptr)
        return nullptr;
    const int kcGuard = CSampleBlock::kcGuard;
    const int iFirst = iIndex << CSampleBlock::kiSizeShift;
    const int cLength = record.info.cSamples;
    const int cBefore = std::min(iFirst, kcGuard);
    const int cHeld = std::min(CSampleBlock::kcSamples, cLength - iFirst);
    const int cAfter = std::min(kcGuard, cLength - iFirst - cHeld);
    float* pBuffer = pBlock->GetBuffer();
    FastFill(pBuffer, 0.0f, kcGuard - cBefore);
    FastFill(pBuffer + kcGuard + cHeld + cAfter, 0.0f, kcGuard - cAfter);
    pBlock->SetRange(static_cast<float>(iFirst), static_cast<float>(iFirst + cHeld),
                     static_cast<float>(cBefore));
    float* pRead = pBuffer + kcGuard - cBefore;
    const int cRead = cBefore + cHeld + cAfter;
    if (m_pCallback != nullptr)
        m_pCallback->ReadStream(record.iSample, &record.info, iFirst - cBefore, cRead, pRead);
    else
        FastFill(pRead, 0.0f, cRead);
    pBlock->AddReference();
    pBlock->Unlock();
    return pBlock;
}

// A block for the sample, locked, in order of preference: a free one, a new
// one while the cache is below its size, the unreferenced one touched longest
// ago (before this tick), any unreferenced one, and a new one beyond the size
// (the housekeeping trims the cache back).
CSampleBlock* CSamplePool::AllocateBlock(int iSample, int iIndex)
{
    BlockMap::iterator it = m_Blocks.find(kiFreeBlock);
    CSampleBlock* pBlock = it != m_Blocks.end() ? it->second : nullptr;
    if (pBlock == nullptr && static_cast<int>(m_Blocks.size()) >= m_cMaxBlocks)
        pBlock = OldestTouchedUnreferenced(&it);
    if (pBlock == nullptr && static_cast<int>(m_Blocks.size()) >= m_cMaxBlocks)
    {
        for (it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
            if (it->second->GetReferenceCount() == 0)
            {
                pBlock = it->second;
                break;
            }
    }
    if (pBlock != nullptr)
        m_Blocks.erase(it);
    else
    {
        pBlock = new (std::nothrow) CSampleBlock;
        if (pBlock == nullptr)
            return nullptr;
    }
    pBlock->Lock();
    const int32_t iClock = GetClock();
    if (!pBlock->Load(iSample, iIndex, iClock))
    {
        pBlock->Unlock();
        delete pBlock;
        return nullptr;
    }
    pBlock->Touch(iClock);
    m_Blocks.emplace(iSample, pBlock);
    return pBlock;
}

CSampleBlock* CSamplePool::OldestTouchedUnreferenced(BlockMap::iterator* pIt)
{
    CSampleBlock* pOldest = nullptr;
    int iOldest = INT_MAX;
    const int32_t iClock = GetClock();
    for (BlockMap::iterator it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        CSampleBlock* pBlock = it->second;
        const int iTouch = pBlock->GetTouchStamp();
        if (iTouch != 0 && iTouch < iClock && iTouch < iOldest &&
            pBlock->GetReferenceCount() == 0)
        {
            pOldest = pBlock;
            iOldest = iTouch;
            *pIt = it;
        }
    }
    return pOldest;
}

void CSamplePool::DeleteBlock(BlockMap::iterator it)
{
    delete it->second;
    m_Blocks.erase(it);
}

void CSamplePool::Tick()
{
    // The clock starts again at 1 rather than overflow after months of ticks.
    const int32_t iClock = GetClock();
    m_iClock.store(iClock < INT32_MAX ? iClock + 1 : 1, std::memory_order_relaxed);
}

int CSamplePool::GetBlockCount()
{
    CScopedLock lock(m_Lock);
    return static_cast<int>(m_Blocks.size());
}

int CSamplePool::StartWorker()
{
    return m_Worker.Start();
}

void CSamplePool::StopWorker()
{
    m_Worker.Stop();
}

int CSamplePool::RunHousekeeping(void* pPool)
{
    return static_cast<CSamplePool*>(pPool)->Housekeeping();
}

void CSamplePool::Pause()
{
    const timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
}

int CSamplePool::Housekeeping()
{
    void (CSamplePool::*const prgpfnSteps[])() = {&CSamplePool::Purge, &CSamplePool::Trim,
                                                  &CSamplePool::Expire, &CSamplePool::PrefetchAhead,
                                                  &CSamplePool::PrefetchRecent};
    for (void (CSamplePool::*pfnStep)() : prgpfnSteps)
    {
        {
            CScopedLock lock(m_Lock);
            (this->*pfnStep)();
        }
        Pause();
    }
    return 0;
}

// A released sample gives up its unused blocks while the cache is over its
// size; once none of its blocks is in use its record goes, and the blocks it
// still has become free for other samples.
void CSamplePool::Purge()
{
    for (std::map<int, SampleRecord>::iterator itRecord = m_Records.begin();
         itRecord != m_Records.end();)
    {
        if (!itRecord->second.bReleased)
        {
            ++itRecord;
            continue;
        }
        bool bInUse = false;
        std::vector<CSampleBlock*> vLeft;
        std::pair<BlockMap::iterator, BlockMap::iterator> range =
            m_Blocks.equal_range(itRecord->first);
        for (BlockMap::iterator it = range.first; it != range.second;)
        {
            CSampleBlock* pBlock = it->second;
            if (pBlock->GetReferenceCount() != 0)
                bInUse = true;
            else if (static_cast<int>(m_Blocks.size()) > m_cMaxBlocks)
            {
                delete pBlock;
                it = m_Blocks.erase(it);
                continue;
            }
            else
                vLeft.push_back(pBlock);
            ++it;
        }
        if (bInUse)
        {
            ++itRecord;
            continue;
        }
        m_Blocks.erase(itRecord->first);
        for (CSampleBlock* pBlock : vLeft)
            m_Blocks.emplace(kiFreeBlock, pBlock);
        itRecord = m_Records.erase(itRecord);
    }
}

void CSamplePool::Trim()
{
    if (static_cast<int>(m_Blocks.size()) <= m_cMaxBlocks)
        return;
    BlockMap::iterator it;
    if (OldestTouchedUnreferenced(&it) != nullptr)
        DeleteBlock(it);
}

// Without a sample rate there is no measure of time, and nothing expires.
void CSamplePool::Expire()
{
    const float fRate = m_pStream != nullptr ? m_pStream->GetSampleRate() : 0.0f;
    if (!(fRate > 0.0f) || static_cast<int>(m_Blocks.size()) <= m_cMaxBlocks)
        return;
    const int64_t iTicks =
        static_cast<int64_t>(std::min(kdExpiryScale / (fRate / 256.0), static_cast<double>(INT_MAX)));
    const int64_t iClock = GetClock();
    const int64_t iUntouchedSince = iClock - 10 * iTicks;
    const int64_t iLoadedSince = iClock - iTicks;
    for (BlockMap::iterator it = m_Blocks.begin(); it != m_Blocks.end();)
    {
        CSampleBlock* pBlock = it->second;
        const int iTouch = pBlock->GetTouchStamp();
        const bool bStale = iTouch != 0 ? iTouch < iUntouchedSince
                                        : pBlock->GetLoadStamp() < iLoadedSince;
        if (bStale && pBlock->GetReferenceCount() == 0)
        {
            delete pBlock;
            it = m_Blocks.erase(it);
        }
        else
            ++it;
    }
}

bool CSamplePool::ReachesEnd(CSampleBlock* pBlock)
{
    const std::map<int, SampleRecord>::const_iterator it = m_Records.find(pBlock->GetSample());
    return it == m_Records.end() || pBlock->GetEnd() >= static_cast<float>(it->second.info.cSamples);
}

void CSamplePool::Fetch(int iSample, int iIndex)
{
    CSampleBlock* pBlock = GetBlock(iSample, iIndex);
    if (pBlock != nullptr)
        pBlock->Release();
}

// Playback that holds a block will want the next one.
void CSamplePool::PrefetchAhead()
{
    std::vector<std::pair<int, int>> vNext;
    for (const BlockMap::value_type& entry : m_Blocks)
        if (entry.first != kiFreeBlock && entry.second->GetReferenceCount() != 0 &&
            !ReachesEnd(entry.second))
            vNext.emplace_back(entry.first, entry.second->GetIndex() + 1);
    for (const std::pair<int, int>& next : vNext)
        Fetch(next.first, next.second);
}

// While the cache has room, the blocks after the most recently used ones are
// read in, most recent first.
void CSamplePool::PrefetchRecent()
{
    std::vector<std::pair<int, CSampleBlock*>> vRecent;
    for (const BlockMap::value_type& entry : m_Blocks)
    {
        const int iTouch = entry.second->GetTouchStamp();
        if (entry.first != kiFreeBlock && iTouch != 0 && !ReachesEnd(entry.second))
            vRecent.emplace_back(iTouch, entry.second);
    }
    std::sort(vRecent.begin(), vRecent.end(),
              [](const std::pair<int, CSampleBlock*>& a, const std::pair<int, CSampleBlock*>& b) {
                  return a.first > b.first;
              });
    for (const std::pair<int, CSampleBlock*>& recent : vRecent)
    {
        if (static_cast<int>(m_Blocks.size()) >= m_cMaxBlocks)
            return;
        const int iSample = recent.second->GetSample();
        const int iNext = recent.second->GetIndex() + 1;
        const std::map<int, SampleRecord>::const_iterator itRecord = m_Records.find(iSample);
        if (itRecord == m_Records.end() || itRecord->second.bReleased)
            continue;
        bool bCached = false;
        const std::pair<BlockMap::iterator, BlockMap::iterator> range = m_Blocks.equal_range(iSample);
        for (BlockMap::iterator it = range.first; it != range.second && !bCached; ++it)
            bCached = it->second->GetIndex() == iNext;
        if (!bCached)
            Fetch(iSample, iNext);
    }
}

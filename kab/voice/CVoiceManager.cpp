/*
 * Keeps the voice records shared by the allocators: a tracked-malloc array indexed by chain id
 * minus ct_dynamic, stamped from two counters that start at 1. Subclasses choose records under
 * m_AllocationLock, GetUsage counts under m_CountingLock, and SetVoiceCount takes both while it
 * replaces the array.
 */
#include "kab/voice/CVoiceManager.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/platform/CScopedLock.h"
#include "kab/platform/TrackedMalloc.h"
#include "kab/voice/CVoiceManager_PolyphonicID.h"
#include "kab/voice/CVoiceManager_Unmanaged.h"

// Stamps at -1 lie below every counter value, since the counters start at 1.
static void ClearRecord(VoiceRecord& record)
{
    record.iAllocationStamp = -1;
    record.iReleaseStamp = -1;
    record.iValue = -1;
    record.iVoiceKey = -1;
    record.iLayer = -1;
    record.iState = vs_free;
}

CVoiceManager::CVoiceManager()
    : m_cVoices(0), m_cVoicesInUse(0), m_prgRecords(nullptr), m_iAllocationCounter(1),
      m_iReleaseCounter(1)
{
}

CVoiceManager::~CVoiceManager()
{
    TrackedFree(m_prgRecords);
}

bool CVoiceManager::SetVoiceCount(int cVoices)
{
    CScopedLock allocation(m_AllocationLock);
    CScopedLock counting(m_CountingLock);
    TrackedFree(m_prgRecords);
    m_prgRecords = nullptr;
    m_cVoices = 0;
    m_cVoicesInUse = 0;
    if (cVoices <= 0)
        return true;
    m_prgRecords = static_cast<VoiceRecord*>(
        TrackedMalloc(static_cast<int>(sizeof(VoiceRecord)) * cVoices, __FILE__, __LINE__));
    if (m_prgRecords == nullptr)
        return true;
    for (int k = 0; k < cVoices; ++k)
        ClearRecord(m_prgRecords[k]);
    m_cVoices = cVoices;
    // All voices are in use until SetVoicesInUse lowers how many records Allocate draws from.
    m_cVoicesInUse = cVoices;
    return true;
}

VoiceRecord* CVoiceManager::FindRecord(int iChain) const
{
    // Chain ids below ct_dynamic give a negative k and no record.
    const int k = iChain - ct_dynamic;
    if (k < 0 || k >= m_cVoices)
        return nullptr;
    return &m_prgRecords[k];
}

bool CVoiceManager::IsActive(int iChain) const
{
    const VoiceRecord* pRecord = FindRecord(iChain);
    return pRecord != nullptr && (pRecord->iState == vs_active || pRecord->iState == vs_released);
}

void CVoiceManager::Release(int iChain)
{
    VoiceRecord* pRecord = FindRecord(iChain);
    if (pRecord == nullptr)
        return;
    pRecord->iState = vs_released;
    // Release stamps rise, so the lowest among released records marks the one released longest
    // ago.
    pRecord->iReleaseStamp = m_iReleaseCounter++;
}

void CVoiceManager::Free(int iChain)
{
    VoiceRecord* pRecord = FindRecord(iChain);
    if (pRecord != nullptr)
        ClearRecord(*pRecord);
}

void CVoiceManager::TrimLayers(int cLayers)
{
    CScopedLock allocation(m_AllocationLock);
    for (int k = 0; k < m_cVoices; ++k)
    {
        VoiceRecord& record = m_prgRecords[k];
        // Only records that are not active lose their key and layer, so a later Allocate for a
        // trimmed layer no longer matches them by key; state and stamps stay.
        if (record.iLayer >= cLayers && (record.iState == vs_free || record.iState == vs_released))
        {
            record.iValue = -1;
            record.iVoiceKey = -1;
            record.iLayer = -1;
        }
    }
}

int CVoiceManager::GetUsage()
{
    CScopedLock counting(m_CountingLock);
    int cBusy = 0;
    for (int k = 0; k < m_cVoices; ++k)
        if (m_prgRecords[k].iState == vs_active || m_prgRecords[k].iState == vs_released)
            ++cBusy;
    // For 3 busy of 16 voices: 3 | (16 << 16) = 0x00100003.
    return (cBusy & 0xFFFF) | (m_cVoices << 16);
}

CVoiceManager* CreateVoiceManager(int iType)
{
    switch (iType)
    {
    case 0:
        return new (std::nothrow) CVoiceManager_PolyphonicID;
    case 1:
        return new (std::nothrow) CVoiceManager_Unmanaged;
    default:
        return nullptr;
    }
}

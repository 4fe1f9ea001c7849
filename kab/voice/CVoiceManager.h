#pragma once

#include <cstdint>

#include "kab/platform/CCriticalSection.h"

// One voice record per dynamic chain; record k serves chain 5 + k. A freed
// record has every field but the state at -1.
struct VoiceRecord
{
    int32_t iAllocationStamp;
    int32_t iReleaseStamp;
    int32_t iValue;
    int32_t iVoiceKey;
    int32_t iLayer;
    int32_t iState;
};

enum VoiceState
{
    vs_free = 0,
    vs_active = 1,
    vs_released = 2
};

// Decides which dynamic chain plays which voice, and counts the busy ones for
// the voice meter.
class CVoiceManager
{
public:
    static constexpr int kcMaxFound = 5;

    CVoiceManager();
    virtual ~CVoiceManager();
    CVoiceManager(const CVoiceManager&) = delete;
    CVoiceManager& operator=(const CVoiceManager&) = delete;

    // The chain id that plays the voice key's layer, 0 for none.
    virtual int Allocate(int iValue, int iVoiceKey, int iLayer) = 0;
    // Stores up to five chain ids that hold the voice key; returns how many.
    virtual int Find(int iVoiceKey, int* prgiChains) = 0;

    bool SetVoiceCount(int cVoices);
    void SetVoicesInUse(int cVoices) { m_cVoicesInUse = cVoices; }
    int GetVoicesInUse() const { return m_cVoicesInUse; }
    int GetVoiceCount() const { return m_cVoices; }

    // Chain ids outside 5 .. 4 + voice count name no record: ignored, inactive.
    bool IsActive(int iChain) const;
    void Release(int iChain);
    void Free(int iChain);
    void TrimLayers(int cLayers);
    // Active or released records in the low 16 bits, the voice count above.
    int GetUsage();

protected:
    VoiceRecord* FindRecord(int iChain) const;

    int32_t m_cVoices;
    int32_t m_cVoicesInUse;
    VoiceRecord* m_prgRecords;
    int32_t m_iAllocationCounter;
    int32_t m_iReleaseCounter;
    CCriticalSection m_AllocationLock;
    CCriticalSection m_CountingLock;
};

// Type 0 a CVoiceManager_PolyphonicID, 1 a CVoiceManager_Unmanaged, null for any
// other type. The caller owns the result.
CVoiceManager* CreateVoiceManager(int iType);

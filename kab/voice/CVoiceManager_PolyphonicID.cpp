/*
 * Picks a record among the first in-use records, stamps it and returns its chain id; Find matches
 * keys across all records.
 */
#include "kab/voice/CVoiceManager_PolyphonicID.h"

#include "kab/flow/CEvent.h"
#include "kab/platform/CScopedLock.h"

int CVoiceManager_PolyphonicID::ChooseRecord(int cRecords, int iVoiceKey, int iLayer) const
{
    // A record already holding this key and layer is reused whatever its state, restarting the
    // same chain.
    for (int k = 0; k < cRecords; ++k)
        if (m_prgRecords[k].iVoiceKey == iVoiceKey && m_prgRecords[k].iLayer == iLayer)
            return k;
    for (int k = 0; k < cRecords; ++k)
        if (m_prgRecords[k].iState == vs_free)
            return k;
    int iChosen = -1;
    // Ties keep the lower index, as the comparison is strict.
    for (int k = 0; k < cRecords; ++k)
        if (m_prgRecords[k].iState == vs_released &&
            (iChosen < 0 || m_prgRecords[k].iReleaseStamp < m_prgRecords[iChosen].iReleaseStamp))
            iChosen = k;
    if (iChosen >= 0)
        return iChosen;
    // Every record is active: steal the one with the smallest allocation stamp.
    iChosen = 0;
    for (int k = 1; k < cRecords; ++k)
        if (m_prgRecords[k].iAllocationStamp < m_prgRecords[iChosen].iAllocationStamp)
            iChosen = k;
    return iChosen;
}

int CVoiceManager_PolyphonicID::Allocate(int iValue, int iVoiceKey, int iLayer)
{
    CScopedLock allocation(m_AllocationLock);
    const int cRecords = m_cVoicesInUse < m_cVoices ? m_cVoicesInUse : m_cVoices;
    if (cRecords <= 0)
        return 0;
    const int k = ChooseRecord(cRecords, iVoiceKey, iLayer);
    VoiceRecord& record = m_prgRecords[k];
    record.iAllocationStamp = m_iAllocationCounter++;
    // Zero while active; Release sets a real stamp from 1 up.
    record.iReleaseStamp = 0;
    record.iValue = iValue;
    record.iVoiceKey = iVoiceKey;
    record.iLayer = iLayer;
    record.iState = vs_active;
    return ct_dynamic + k;
}

int CVoiceManager_PolyphonicID::Find(int iVoiceKey, int* prgiChains)
{
    CScopedLock allocation(m_AllocationLock);
    int cFound = 0;
    // The caller's array must hold kcMaxFound ids; released records with the key count too.
    for (int k = 0; k < m_cVoices && cFound < kcMaxFound; ++k)
        if (m_prgRecords[k].iVoiceKey == iVoiceKey)
            prgiChains[cFound++] = ct_dynamic + k;
    return cFound;
}

/*
 * Stores channel records in a vector whose size m_cChannels mirrors, and every index is checked
 * against it.
 */
#include "qel/channel/CChannelManager.h"

#include "qel/core/qel_types.h"

#include <cstddef>
#include <new>

CChannelManager::CChannelManager() = default;

CChannelManager::~CChannelManager() = default;

bool CChannelManager::AddChannel(const char* szName, bool bStereoPair)
{
    ChannelRecord record = {};
    // A null name is stored as empty text.
    SafeStringCopy(record.szChannelName, szName != nullptr ? szName : "", 64);
    record.bStereoPair = bStereoPair;
    // An allocation failure returns false and leaves the list as it was.
    try
    {
        m_vChannels.push_back(record);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The count changes only after the push succeeded.
    m_cChannels = static_cast<int>(m_vChannels.size());
    return true;
}

void CChannelManager::GetChannelName(int iIndex, char szName[64]) const
{
    if (iIndex >= 0 && iIndex < m_cChannels)
        SafeStringCopy(szName, m_vChannels[static_cast<size_t>(iIndex)].szChannelName, 64);
}

bool CChannelManager::IsStereoPair(int iIndex) const
{
    return iIndex >= 0 && iIndex < m_cChannels && m_vChannels[static_cast<size_t>(iIndex)].bStereoPair;
}

int CChannelManager::GetChannelCount() const
{
    return m_cChannels;
}

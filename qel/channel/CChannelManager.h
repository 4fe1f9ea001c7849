// A list of named audio channels with their stereo-pair flags, filled by the
// product's process and read by the host-facing processor.
#pragma once

#include <vector>

class CChannelManager
{
public:
    CChannelManager();
    ~CChannelManager();

    bool AddChannel(const char* szName, bool bStereoPair);
    // Leaves the text unchanged for an index outside the channels.
    void GetChannelName(int iIndex, char szName[64]) const;
    bool IsStereoPair(int iIndex) const;
    int GetChannelCount() const;

private:
    struct ChannelRecord
    {
        char szChannelName[64];
        bool bStereoPair;
    };

    int m_cChannels = 0;
    std::vector<ChannelRecord> m_vChannels;
};

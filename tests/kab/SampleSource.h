#pragma once

#include <atomic>
#include <cstring>
#include <vector>

#include "kab/sample/IStreamCallback.h"
#include "kab/sample/StreamInfo.h"

// Sample s of a test stream: exact in a float, different for every sample of
// a block.
inline float StreamSample(long s)
{
    return static_cast<float>(s % 65536) / 65536.0f - 0.5f;
}

// A stream callback that computes its streams and remembers its reads.
class CCountingSource : public IStreamCallback
{
public:
    struct Read
    {
        int iSample;
        int iFirst;
        int cCount;
    };

    void ReadStream(int iSample, const StreamInfo* pInfo, int iFirst, int cCount,
                    float* pDestination) override
    {
        ++m_cReads;
        if (m_bRecord)
            m_vReads.push_back({iSample, iFirst, cCount});
        for (int i = 0; i < cCount; ++i)
        {
            const long s = static_cast<long>(iFirst) + i;
            pDestination[i] = s >= 0 && s < pInfo->cSamples ? StreamSample(s) : 0.0f;
        }
    }

    std::atomic<int> m_cReads{0};
    bool m_bRecord = true;
    std::vector<Read> m_vReads;
};

inline StreamInfo FileInfo(const char* szPath, int cSamples, float fRate = 44100.0f)
{
    StreamInfo info = {};
    info.iFormat = 1;
    info.iKind = 0;
    info.cSamples = cSamples;
    info.fSampleRate = fRate;
    std::strncpy(info.szPath, szPath, sizeof info.szPath - 1);
    return info;
}

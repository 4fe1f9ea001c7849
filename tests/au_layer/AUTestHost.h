// What the Audio Unit tests use as a host: buffer lists of a stream format
// over buffers of their own, an input callback that plays a signal, and typed
// property access through the packed calls.
#pragma once

#include "Velto/audiounit/layer/AUComponent.h"

#include <cstring>
#include <vector>

// Channels of samples, presented to a unit as a buffer list of one format.
class CHostBuffers
{
public:
    CHostBuffers(uint32_t cChannels, bool bInterleaved, uint32_t cFrames)
        : m_cChannels(cChannels), m_bInterleaved(bInterleaved), m_cFrames(cFrames),
          m_samples(size_t(cChannels) * cFrames, 0.0f), m_list(AudioBufferListSize(cChannels))
    {
        Rebuild(cFrames);
    }

    // Points the list at the buffers again, describing cFrames frames.
    void Rebuild(uint32_t cFrames)
    {
        AudioBufferList* pList = List();
        pList->cBuffers = m_bInterleaved ? 1 : m_cChannels;
        const uint32_t cEach = m_bInterleaved ? m_cChannels : 1;
        for (uint32_t i = 0; i < pList->cBuffers; ++i)
            pList->rgBuffers[i] = {cEach, cFrames * cEach * uint32_t(sizeof(float)),
                                   m_samples.data() + size_t(i) * m_cFrames * cEach};
    }

    float& Sample(uint32_t iChannel, uint32_t iFrame)
    {
        return m_bInterleaved ? m_samples[size_t(iFrame) * m_cChannels + iChannel]
                              : m_samples[size_t(iChannel) * m_cFrames + iFrame];
    }

    AudioBufferList* List() { return reinterpret_cast<AudioBufferList*>(m_list.data()); }
    uint32_t Channels() const { return m_cChannels; }
    uint32_t Frames() const { return m_cFrames; }

private:
    uint32_t m_cChannels;
    bool m_bInterleaved;
    uint32_t m_cFrames;
    std::vector<float> m_samples;
    std::vector<uint8_t> m_list;
};

// The host's input: a mono signal read from a running position, the same on
// every channel plus 1000 per channel index when bDistinctChannels.
struct CInputSignal
{
    std::vector<float> samples;
    size_t iPosition = 0;
    bool bDistinctChannels = false;
    int cCalls = 0;

    static OSStatus Render(void* pUserData, uint32_t*, const AudioTimeStamp*, uint32_t, uint32_t cFrames,
                           AudioBufferList* pData)
    {
        auto* pSignal = static_cast<CInputSignal*>(pUserData);
        ++pSignal->cCalls;
        for (uint32_t iBuffer = 0; iBuffer < pData->cBuffers; ++iBuffer)
        {
            AudioBuffer& buffer = pData->rgBuffers[iBuffer];
            auto* pSamples = static_cast<float*>(buffer.pData);
            for (uint32_t iFrame = 0; iFrame < cFrames; ++iFrame)
                for (uint32_t iChannel = 0; iChannel < buffer.cChannels; ++iChannel)
                {
                    size_t iSource = pSignal->iPosition + iFrame;
                    float fValue = iSource < pSignal->samples.size() ? pSignal->samples[iSource] : 0.0f;
                    if (pSignal->bDistinctChannels)
                        fValue += 1000.0f * float(iBuffer + iChannel);
                    pSamples[size_t(iFrame) * buffer.cChannels + iChannel] = fValue;
                }
        }
        pSignal->iPosition += cFrames;
        return kAUNoErr;
    }
};

template <typename T>
OSStatus GetPropertyValue(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement, T& value)
{
    uint32_t cb = sizeof(T);
    return AudioUnitGetProperty(unit, uId, uScope, uElement, &value, &cb);
}

template <typename T>
OSStatus SetPropertyValue(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement, const T& value)
{
    return AudioUnitSetProperty(unit, uId, uScope, uElement, &value, sizeof(T));
}

// A property of variable size, read as records of T.
template <typename T>
OSStatus GetPropertyRecords(ComponentInstance unit, uint32_t uId, uint32_t uScope, uint32_t uElement,
                            std::vector<T>& records)
{
    uint32_t cb = 0;
    OSStatus result = AudioUnitGetPropertyInfo(unit, uId, uScope, uElement, &cb, nullptr);
    if (result != kAUNoErr)
        return result;
    std::vector<uint8_t> bytes(cb + 1);
    result = AudioUnitGetProperty(unit, uId, uScope, uElement, bytes.data(), &cb);
    if (result != kAUNoErr)
        return result;
    records.resize(cb / sizeof(T));
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof(T));
    return kAUNoErr;
}

inline AudioTimeStamp MakeTimeStamp(double dSampleTime)
{
    AudioTimeStamp timeStamp{};
    timeStamp.dSampleTime = dSampleTime;
    return timeStamp;
}

#pragma once

#include <cstdint>

#include "kab/flow/CCriticalSection.h"

class CAudioStream;
class IStreamCallback;

// The stream's pool of recorded samples and their cached blocks, loaded on
// demand through the host's IStreamCallback. It keeps the use clock that
// drives block eviction.
class CSamplePool
{
public:
    CSamplePool() = default;
    CSamplePool(const CSamplePool&) = delete;
    CSamplePool& operator=(const CSamplePool&) = delete;

    void SetOwner(CAudioStream* pStream) { m_pStream = pStream; }
    void SetStreamCallback(IStreamCallback* pCallback) { m_pCallback = pCallback; }
    IStreamCallback* GetStreamCallback() const { return m_pCallback; }
    CAudioStream* GetOwner() const { return m_pStream; }

    // Advances the use clock by one; the stream calls it once per sub-block.
    void Tick();
    int GetClock();

private:
    CAudioStream* m_pStream = nullptr;
    CCriticalSection m_Lock;
    int32_t m_iClock = 1;
    IStreamCallback* m_pCallback = nullptr;
};

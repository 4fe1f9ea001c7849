/*
 * Owns each output port's sample buffer together with its flags and static-value cache. Allocate
 * frees any earlier ports, then gives each port a zeroed buffer flagged zero and static;
 * BindOutput points a module's cursor at the buffer end. FillChangedStatic rewrites a static run
 * only where the cached value or length no longer covers it, and ClearAll and ClearHeld zero
 * buffers and reset that cache to a static 0.
 */
#include "kab/module/COutputManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kab/platform/FastCopy.h"
#include "kab/platform/TrackedMalloc.h"

COutputManager::~COutputManager()
{
    Free();
}

void COutputManager::Free()
{
    for (int i = 0; i < m_cOutputs; ++i)
        TrackedFree(m_prgPorts[i].pBuffer);
    TrackedFree(m_prgPorts);
    m_prgPorts = nullptr;
    m_cOutputs = 0;
    m_cHeldClear = -1;
}

bool COutputManager::Allocate(int cOutputs)
{
    Free();
    if (cOutputs <= 0)
        return cOutputs == 0;
    m_prgPorts = static_cast<OutputPort*>(
        TrackedMalloc(static_cast<int>(sizeof(OutputPort)) * cOutputs, __FILE__, __LINE__));
    if (m_prgPorts == nullptr)
        return false;
    for (int i = 0; i < cOutputs; ++i)
    {
        OutputPort& port = m_prgPorts[i];
        port = OutputPort{};
        port.pBuffer = static_cast<float*>(
            TrackedMalloc(kcBufferSamples * static_cast<int>(sizeof(float)), __FILE__, __LINE__));
        // m_cOutputs counts ports as they are set up, so Free after a failed buffer releases only
        // those ports.
        m_cOutputs = i + 1;
        if (port.pBuffer == nullptr)
        {
            Free();
            return false;
        }
        FastFill(port.pBuffer, 0.0f, kcBufferSamples);
        port.bZero = 1;
        port.bStatic = 1;
        port.uPreparedFlags = port.PackedFlags();
        port.pLastSample = port.pBuffer + kcBufferSamples - 1;
    }
    return true;
}

void COutputManager::BindOutput(int iOutput, float** ppCursor)
{
    OutputPort& port = m_prgPorts[iOutput];
    port.ppCursor = ppCursor;
    *ppCursor = port.pBuffer + kcBufferSamples;
    port.pLastSample = port.pBuffer + kcBufferSamples - 1;
}

void COutputManager::FillChangedStatic(OutputPort& port, int cCount, float fValue)
{
    float* pCursor = *port.ppCursor;
    // Unchanged means the previous sub-block was static, neither value is NaN and they differ by
    // at most 1e-6; for example a cache of 0.5 over 32 samples and a request of 0.5 over 64 fills
    // only the 32 samples after those.
    const bool bChanged = port.bPreviousStatic == 0 || std::isnan(fValue) ||
                          std::isnan(port.fStaticValue) ||
                          std::fabs(fValue - port.fStaticValue) > 1e-6f;
    if (bChanged)
    {
        FastFill(pCursor, fValue, cCount);
        port.fStaticValue = fValue;
        port.cStatic = cCount;
    }
    else if (port.cStatic < cCount)
    {
        // The buffer already holds the value in its first cStatic samples.
        FastFill(pCursor + port.cStatic, fValue, cCount - port.cStatic);
        port.cStatic = cCount;
    }
    *port.ppCursor = pCursor + cCount;
}

void COutputManager::ClearAll(int cWritten)
{
    // Clamped into 0 to kcBufferSamples, so the held value −1 zeroes nothing while cStatic still
    // claims the whole buffer as 0.
    const int cZeroed = std::max(0, std::min(cWritten, kcBufferSamples));
    for (int i = 0; i < m_cOutputs; ++i)
    {
        OutputPort& port = m_prgPorts[i];
        std::memset(port.pBuffer, 0, sizeof(float) * static_cast<size_t>(cZeroed));
        port.bPreviousStatic = 1;
        port.fStaticValue = 0.0f;
        port.cStatic = kcBufferSamples;
    }
}

void COutputManager::ClearHeld()
{
    ClearAll(m_cHeldClear);
    m_cHeldClear = -1;
}

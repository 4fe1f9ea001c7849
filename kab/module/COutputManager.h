#pragma once

#include <algorithm>
#include <cstdint>

// One module output: its 256-sample buffer, the module's write cursor and the
// per-sub-block flags through which consumers learn whether it is silent,
// constant or changing.
struct OutputPort
{
    float** ppCursor;
    float* pBuffer;
    uint8_t bZero;
    uint8_t bStatic;
    uint8_t bDynamic;
    uint8_t bPreviousStatic;
    float fStaticValue;
    int32_t cStatic;
    // The flags as the module's last preparation left them (PackedFlags).
    uint8_t uPreparedFlags;
    float* pLastSample;

    uint8_t PackedFlags() const { return static_cast<uint8_t>(bZero | bStatic << 1 | bDynamic << 2); }

    // The last sample written, as the module's next BeginBlock leaves
    // pLastSample: a feedback input binds before its source begins.
    float* LastWritten() const
    {
        return ppCursor != nullptr && *ppCursor != pBuffer ? *ppCursor - 1 : pLastSample;
    }
};

// The outputs of one module.
class COutputManager
{
public:
    static constexpr int kcBufferSamples = 256;

    COutputManager() = default;
    ~COutputManager();
    COutputManager(const COutputManager&) = delete;
    COutputManager& operator=(const COutputManager&) = delete;

    // Zeroed buffers flagged zero and static; false when an allocation fails.
    bool Allocate(int cOutputs);
    // Remembers the module's cursor variable for the output.
    void BindOutput(int iOutput, float** ppCursor);

    // Modules flag their outputs and fill or skip them every sub-block:
    // these are defined here to be inlined.
    void SetZero(int iOutput)
    {
        OutputPort& port = m_prgPorts[iOutput];
        port.bZero = 1;
        port.bStatic = 1;
        port.bDynamic = 0;
    }
    void SetStatic(int iOutput)
    {
        OutputPort& port = m_prgPorts[iOutput];
        port.bStatic = 1;
        port.bDynamic = 0;
    }
    void SetDynamic(int iOutput) { m_prgPorts[iOutput].bDynamic = 1; }

    // Start of a sub-block: cursors back to the buffer start, last-sample
    // pointers follow what was written, flags cleared. These run for every
    // module before every sub-block: defined here to be inlined.
    void BeginBlock() { Restart<true, true>(); }
    // As BeginBlock, keeping the last-sample pointers.
    void ResetFlags() { Restart<false, true>(); }
    // As ResetFlags and BeginBlock, keeping the flags of the last
    // preparation, for a module that keeps it.
    void RestartCursors() { Restart<false, false>(); }
    void BeginBlockKeepingFlags() { Restart<true, false>(); }
    // After a preparation: true when an output's flags differ from those its
    // preparation before left, which are then forgotten.
    bool NoteFlags()
    {
        bool bChanged = false;
        for (int i = 0; i < m_cOutputs; ++i)
        {
            OutputPort& port = m_prgPorts[i];
            const uint8_t uFlags = port.PackedFlags();
            bChanged = bChanged || uFlags != port.uPreparedFlags;
            port.uPreparedFlags = uFlags;
        }
        return bChanged;
    }
    // Advances the cursor without writing.
    void Skip(int iOutput, int cCount)
    {
        OutputPort& port = m_prgPorts[iOutput];
        port.cStatic = 0;
        *port.ppCursor += cCount;
    }
    // Writes a constant, skipping the samples that already hold it. Most
    // often the sub-block before wrote the same value over as many samples:
    // then only the cursor moves.
    void FillStatic(int iOutput, int cCount, float fValue)
    {
        OutputPort& port = m_prgPorts[iOutput];
        if (port.bPreviousStatic != 0 && port.cStatic >= cCount && fValue == port.fStaticValue)
            *port.ppCursor += cCount;
        else
            FillChangedStatic(port, cCount, fValue);
    }
    // Every buffer silent, remembered as a full static fill of 0. Only the
    // first cWritten samples are zeroed: the caller knows that nothing past
    // them was written since the buffers were last all zeros.
    void ClearAll(int cWritten = kcBufferSamples);
    // ClearAll, or, while the outputs are held, a clear kept back until they
    // are released: several make one of the most samples.
    void Clear(int cWritten)
    {
        const int cZeroed = std::max(0, std::min(cWritten, kcBufferSamples));
        if (!m_bHeld)
            ClearAll(cZeroed);
        else if (cZeroed > m_cHeldClear)
            m_cHeldClear = static_cast<int16_t>(cZeroed);
    }
    // Held outputs are read by nothing (their module is unmarked); released,
    // they get the clear kept back for them.
    void Hold(bool bHeld)
    {
        m_bHeld = bHeld;
        if (!bHeld && m_cHeldClear >= 0)
            ClearHeld();
    }

    int GetCount() const { return m_cOutputs; }
    bool IsZero(int iOutput) const { return m_prgPorts[iOutput].bZero != 0; }
    bool IsStatic(int iOutput) const { return m_prgPorts[iOutput].bStatic != 0; }
    bool IsDynamic(int iOutput) const { return m_prgPorts[iOutput].bDynamic != 0; }
    float* GetBuffer(int iOutput) const { return m_prgPorts[iOutput].pBuffer; }
    float* GetLastSample(int iOutput) const { return m_prgPorts[iOutput].pLastSample; }
    const OutputPort& GetPort(int iOutput) const { return m_prgPorts[iOutput]; }

private:
    // Every output's cursor back to the buffer start, the flags it had become
    // the previous ones; with bFollowWritten the last-sample pointer follows
    // what was written, with bClearFlags the flags are cleared for the
    // preparation to set.
    template <bool bFollowWritten, bool bClearFlags>
    void Restart()
    {
        for (int i = 0; i < m_cOutputs; ++i)
        {
            OutputPort& port = m_prgPorts[i];
            if constexpr (bFollowWritten)
                port.pLastSample = port.LastWritten();
            if (port.ppCursor != nullptr)
                *port.ppCursor = port.pBuffer;
            port.bPreviousStatic = port.bStatic;
            if constexpr (bClearFlags)
                port.bZero = port.bStatic = port.bDynamic = 0;
        }
    }
    void Free();
    void FillChangedStatic(OutputPort& port, int cCount, float fValue);
    void ClearHeld();

    OutputPort* m_prgPorts = nullptr;
    int m_cOutputs = 0;
    // The samples a kept-back clear zeroes, or -1 for none. A module starts
    // unmarked: held.
    int16_t m_cHeldClear = -1;
    bool m_bHeld = true;
};

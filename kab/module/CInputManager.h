#pragma once

#include <cstdint>

#include "kab/module/COutputManager.h"

class CAudioStream;
class CChain;
class CModule;

// How an input reads its source in the current sub-block.
enum BindingRule : uint8_t
{
    br_unconnected = 0,
    br_normal = 1,
    br_feedback = 2
};

// One module input: its stored source and what the engine resolved it to.
// What every binding reads and writes comes first, and the port is kept small,
// as the chain's pass binds every input before every sub-block.
struct InputPort
{
    float** ppCursor;
    // The source's output port, once resolved: read at every binding. An
    // unconnected input reads CInputManager::kSilentSource.
    const OutputPort* pSourcePort;
    uint8_t bZero;
    uint8_t bStatic;
    uint8_t bDynamic;
    BindingRule brRule;
    int32_t iSourceChain;
    int32_t iSourceKey;
    int32_t iSourceOutput;
    CModule* pSourceModule;
};

// The inputs of one module: their connections, and the binding of the module's
// read cursors to the sources' buffers before every sub-block.
class CInputManager
{
public:
    // What an unconnected input reads: silence, flagged zero and static.
    static const OutputPort kSilentSource;

    CInputManager() = default;
    ~CInputManager();
    CInputManager(const CInputManager&) = delete;
    CInputManager& operator=(const CInputManager&) = delete;

    bool Allocate(CAudioStream* pStream, int cInputs);
    // Remembers the module's cursor variable and points it at silence.
    void BindInput(int iInput, float** ppCursor);
    // Chain id 0 disconnects. False, changing nothing, for an input outside the
    // module or a source chain, module or output that does not exist. Under
    // the stream's lock, as the stream connects.
    bool Connect(int iInput, int iSourceChain, int iSourceKey, int iSourceOutput);
    bool GetConnection(int iInput, int* piChain, int* piKey, int* piOutput) const;
    bool IsConnected(int iInput) const { return m_prgPorts[iInput].iSourceChain != 0; }
    void Invalidate() { m_bRebind = true; }
    // True until the next binding resolves the sources again.
    bool IsUnresolved() const { return m_bRebind; }
    // Re-resolves the sources when flagged, then points every cursor at its
    // source and copies the source's flags. Every module binds before every
    // sub-block: defined here, so the module's preparation holds it inline.
    void BindAll(bool bZMode, int iOrder, int iChain)
    {
        if (m_bRebind)
            ResolveAll(bZMode, iOrder, iChain);
        // An unconnected input reads the silent source and an input without
        // a cursor writes to a spare one, so that every input of the usual
        // kinds binds the same way, without a branch that mispredicts as
        // the ports of each module pass by.
        for (int i = 0; i < m_cPorts; ++i)
        {
            InputPort& port = m_prgPorts[i];
            const OutputPort& source = *port.pSourcePort;
            if (port.brRule != br_feedback)
            {
                port.bZero = source.bZero;
                port.bStatic = source.bStatic;
                port.bDynamic = source.bDynamic;
                *port.ppCursor = source.bZero == 0 ? source.pBuffer : m_pZero;
            }
            else
            {
                port.bZero = 0;
                port.bStatic = 0;
                port.bDynamic = 1;
                *port.ppCursor = source.LastWritten();
            }
        }
    }
    // As BindAll, for a module whose sources' flags are those of its last
    // binding: only the cursors are pointed again.
    void RestartCursors()
    {
        for (int i = 0; i < m_cPorts; ++i)
        {
            InputPort& port = m_prgPorts[i];
            const OutputPort& source = *port.pSourcePort;
            if (port.brRule != br_feedback)
                *port.ppCursor = port.bZero == 0 ? source.pBuffer : m_pZero;
            else
                *port.ppCursor = source.LastWritten();
        }
    }
    // After the first sample of a feedback run: feedback inputs read from the
    // start of their source's buffer.
    void RebindFeedback();

    int GetCount() const { return m_cPorts; }
    bool IsZero(int iInput) const { return m_prgPorts[iInput].bZero != 0; }
    bool IsStatic(int iInput) const { return m_prgPorts[iInput].bStatic != 0; }
    bool IsDynamic(int iInput) const { return m_prgPorts[iInput].bDynamic != 0; }
    const InputPort& GetPort(int iInput) const { return m_prgPorts[iInput]; }

private:
    // Binding runs in the stream's pass, under its lock.
    void ResolveAll(bool bZMode, int iOrder, int iChain);
    void Resolve(InputPort& port, bool bZMode, int iOrder, int iChain);

    // What every binding reads first, together.
    InputPort* m_prgPorts = nullptr;
    int m_cPorts = 0;
    bool m_bRebind = true;
    // The stream's silence, which lives as long as the stream.
    float* m_pZero = nullptr;
    // The cursor of the inputs that the module does not read by a cursor.
    float* m_pSpareCursor = nullptr;
    CAudioStream* m_pStream = nullptr;
};

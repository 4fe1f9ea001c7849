#pragma once

#include <cstdint>

class CAudioStream;
class CChain;
class CModule;
struct OutputPort;

// How an input reads its source in the current sub-block.
enum BindingRule
{
    br_unconnected = 0,
    br_normal = 1,
    br_feedback = 2
};

// One module input: its stored source and what the engine resolved it to.
struct InputPort
{
    float** ppCursor;
    uint8_t bZero;
    uint8_t bStatic;
    uint8_t bDynamic;
    int32_t iSourceChain;
    int32_t iSourceKey;
    int32_t iSourceOutput;
    CChain* pSourceChain;
    CModule* pSourceModule;
    BindingRule brRule;
    // The source's output port, once resolved: read at every binding.
    const OutputPort* pSourcePort;
};

// The inputs of one module: their connections, and the binding of the module's
// read cursors to the sources' buffers before every sub-block.
class CInputManager
{
public:
    CInputManager() = default;
    ~CInputManager();
    CInputManager(const CInputManager&) = delete;
    CInputManager& operator=(const CInputManager&) = delete;

    bool Allocate(CAudioStream* pStream, int cInputs);
    // Remembers the module's cursor variable and points it at silence.
    void BindInput(int iInput, float** ppCursor);
    // Chain id 0 disconnects. False, changing nothing, for an input outside the
    // module or a source chain, module or output that does not exist.
    bool Connect(int iInput, int iSourceChain, int iSourceKey, int iSourceOutput);
    bool GetConnection(int iInput, int* piChain, int* piKey, int* piOutput) const;
    bool IsConnected(int iInput) const;
    void Invalidate() { m_bRebind = true; }
    // Re-resolves the sources when flagged, then points every cursor at its
    // source and copies the source's flags.
    void BindAll(bool bZMode, int iOrder, int iChain);
    // After the first sample of a feedback run: feedback inputs read from the
    // start of their source's buffer.
    void RebindFeedback(int iOrder, int iChain);

    int GetCount() const { return m_cPorts; }
    bool IsZero(int iInput) const { return m_prgPorts[iInput].bZero != 0; }
    bool IsStatic(int iInput) const { return m_prgPorts[iInput].bStatic != 0; }
    bool IsDynamic(int iInput) const { return m_prgPorts[iInput].bDynamic != 0; }
    const InputPort& GetPort(int iInput) const { return m_prgPorts[iInput]; }

private:
    void Resolve(InputPort& port, bool bZMode, int iOrder, int iChain);

    InputPort* m_prgPorts = nullptr;
    int m_cPorts = 0;
    CAudioStream* m_pStream = nullptr;
    bool m_bRebind = true;
};

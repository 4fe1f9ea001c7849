/*
 * Keeps one module's inputs as an array of ports, each holding the source that Connect stores
 * (chain, key, output) and the output port that Resolve derives from it. Allocate comes first.
 * Until BindInput records the module's cursor variable, a port writes to the spare cursor and
 * reads the shared silent source. ResolveAll, run from BindAll when the rebind flag is set,
 * resolves every port again. RebindFeedback then moves feedback cursors from the source's last
 * written sample to the start of its buffer.
 */
#include "kab/module/CInputManager.h"

#include <cstring>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CChain.h"
#include "kab/platform/TrackedMalloc.h"
#include "kab/module/CModule.h"

const OutputPort CInputManager::kSilentSource = {nullptr, nullptr, 1, 1, 0, 1, 0.0f, 0, 3, nullptr};

CInputManager::~CInputManager()
{
    TrackedFree(m_prgPorts);
}

bool CInputManager::Allocate(CAudioStream* pStream, int cInputs)
{
    // Reallocating drops every connection and binding: the old ports go first, so a failed
    // allocation leaves the manager with no inputs.
    TrackedFree(m_prgPorts);
    m_prgPorts = nullptr;
    m_cPorts = 0;
    m_pStream = pStream;
    m_pZero = pStream != nullptr ? pStream->GetZeroBuffer() : nullptr;
    // Zero inputs succeeds with no array; a negative count fails.
    if (cInputs <= 0)
        return cInputs == 0;
    const int cbPorts = static_cast<int>(sizeof(InputPort)) * cInputs;
    m_prgPorts = static_cast<InputPort*>(TrackedMalloc(cbPorts, __FILE__, __LINE__));
    if (m_prgPorts == nullptr)
        return false;
    // Zeroing leaves each port unconnected, with chain id 0, rule br_unconnected and clear flags.
    std::memset(static_cast<void*>(m_prgPorts), 0, static_cast<size_t>(cbPorts));
    for (int i = 0; i < cInputs; ++i)
    {
        m_prgPorts[i].ppCursor = &m_pSpareCursor;
        m_prgPorts[i].pSourcePort = &kSilentSource;
    }
    m_cPorts = cInputs;
    return true;
}

void CInputManager::BindInput(int iInput, float** ppCursor)
{
    m_prgPorts[iInput].ppCursor = ppCursor;
    *ppCursor = m_pZero;
}

bool CInputManager::Connect(int iInput, int iSourceChain, int iSourceKey, int iSourceOutput)
{
    if (iInput < 0 || iInput >= m_cPorts)
        return false;
    // Only a real source is checked; chain 0 stores the disconnection whatever key and output come
    // with it.
    if (iSourceChain != 0)
    {
        CChain* pChain = m_pStream != nullptr ? m_pStream->GetChainHeld(iSourceChain) : nullptr;
        CModule* pSource = pChain != nullptr ? pChain->FindModule(iSourceKey) : nullptr;
        if (pSource == nullptr)
            return false;
        if (iSourceOutput < 0 || iSourceOutput >= pSource->GetOutputCount())
            return false;
    }
    InputPort& port = m_prgPorts[iInput];
    port.iSourceChain = iSourceChain;
    port.iSourceKey = iSourceKey;
    port.iSourceOutput = iSourceOutput;
    return true;
}

bool CInputManager::GetConnection(int iInput, int* piChain, int* piKey, int* piOutput) const
{
    if (iInput < 0 || iInput >= m_cPorts)
        return false;
    const InputPort& port = m_prgPorts[iInput];
    if (piChain != nullptr)
        *piChain = port.iSourceChain;
    if (piKey != nullptr)
        *piKey = port.iSourceKey;
    if (piOutput != nullptr)
        *piOutput = port.iSourceOutput;
    return true;
}

void CInputManager::Resolve(InputPort& port, bool bZMode, int iOrder, int iChain)
{
    // Reset first, so each early return below leaves the input reading silence, as does a disabled
    // chain or a missing module.
    port.brRule = br_unconnected;
    port.pSourceModule = nullptr;
    port.pSourcePort = &kSilentSource;
    if (port.iSourceChain == 0)
        return;
    CChain* pChain = m_pStream->GetChainHeld(port.iSourceChain);
    if (pChain == nullptr || !pChain->IsEnabled())
        return;
    CModule* pSource = pChain->FindModule(port.iSourceKey);
    if (pSource == nullptr)
        return;
    port.pSourceModule = pSource;
    port.pSourcePort = &pSource->GetOutputPort(port.iSourceOutput);
    // A source of the same chain that runs at or after this module has not
    // produced this sample yet: in zmode it is read one sample late.
    if (bZMode && pSource->GetChainId() == iChain && pSource->GetOrder() >= iOrder)
        port.brRule = br_feedback;
    else
        port.brRule = br_normal;
}

void CInputManager::ResolveAll(bool bZMode, int iOrder, int iChain)
{
    for (int i = 0; i < m_cPorts; ++i)
        Resolve(m_prgPorts[i], bZMode, iOrder, iChain);
    m_bRebind = false;
}

void CInputManager::RebindFeedback()
{
    // A feedback input's source ran at or after the module in its chain when
    // the input was resolved, and still does: a new order resolves again the
    // inputs of every module that a source crossed.
    for (int i = 0; i < m_cPorts; ++i)
    {
        InputPort& port = m_prgPorts[i];
        if (port.brRule == br_feedback)
            *port.ppCursor = port.pSourcePort->pBuffer;
    }
}

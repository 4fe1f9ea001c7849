/*
 * Owns the dynamic chains in a tracked-malloc array; slot k holds chain id ct_dynamic + k,
 * initialised with the stream set beforehand.
 */
#include "kab/voice/CDynamicChainManager.h"

#include <new>

#include "kab/flow/CChain.h"
#include "kab/flow/CEvent.h"
#include "kab/platform/TrackedMalloc.h"

CDynamicChainManager::~CDynamicChainManager()
{
    Destroy();
}

bool CDynamicChainManager::SetStream(CAudioStream* pStream)
{
    // Only chains built by a later Allocate receive this stream.
    m_pStream = pStream;
    return true;
}

bool CDynamicChainManager::Allocate(int cChains)
{
    // The old chains go first, so a failed call leaves none.
    Destroy();
    // A negative count fails; zero succeeds with no chains.
    if (cChains <= 0)
        return cChains == 0;
    m_prgpChains = static_cast<CChain**>(
        TrackedMalloc(static_cast<int>(sizeof(CChain*)) * cChains, __FILE__, __LINE__));
    if (m_prgpChains == nullptr)
        return false;
    for (int k = 0; k < cChains; ++k)
    {
        CChain* pChain = new (std::nothrow) CChain;
        if (pChain == nullptr)
        {
            Destroy();
            return false;
        }
        pChain->Init(ct_dynamic + k, m_pStream);
        m_prgpChains[k] = pChain;
        // Counting only filled slots lets Destroy after a failed new delete just the built chains.
        m_cChains = k + 1;
    }
    return true;
}

CChain* CDynamicChainManager::GetChain(int iChain) const
{
    const int k = iChain - ct_dynamic;
    if (k < 0 || k >= m_cChains)
        return nullptr;
    return m_prgpChains[k];
}

void CDynamicChainManager::Destroy()
{
    for (int k = 0; k < m_cChains; ++k)
        delete m_prgpChains[k];
    TrackedFree(m_prgpChains);
    m_prgpChains = nullptr;
    m_cChains = 0;
}

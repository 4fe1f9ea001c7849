#pragma once

class CAudioStream;
class CChain;

// Owns a stream's dynamic chains, ids 5 and up, one per voice.
class CDynamicChainManager
{
public:
    CDynamicChainManager() = default;
    ~CDynamicChainManager();
    CDynamicChainManager(const CDynamicChainManager&) = delete;
    CDynamicChainManager& operator=(const CDynamicChainManager&) = delete;

    bool SetStream(CAudioStream* pStream);
    // Replaces the chains, with their modules, by cChains disabled chains.
    bool Allocate(int cChains);
    // Null for ids outside 5 .. 4 + count.
    CChain* GetChain(int iChain) const;
    int GetCount() const { return m_cChains; }
    void Destroy();

private:
    int m_cChains = 0;
    CChain** m_prgpChains = nullptr;
    CAudioStream* m_pStream = nullptr;
};

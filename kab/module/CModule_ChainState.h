#pragma once

#include "kab/module/CModule.h"

// Publishes which dynamic chain it lives in (its index, 0 for chain 5) and the
// layer of the voice that chain serves, as constant signals.
class CModule_ChainState : public CModule
{
public:
    CModule_ChainState();
    ~CModule_ChainState() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;

private:
    float* m_pVoiceIndexOut;
    float* m_pLayerOut;
    float m_fVoiceIndex;
    float m_fLayer;
};

CModule* CreateModule_ChainState();

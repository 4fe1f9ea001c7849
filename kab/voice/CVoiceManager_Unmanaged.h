#pragma once

#include "kab/voice/CVoiceManager.h"

// Allocates nothing: the dynamic chains are switched on and off by events.
class CVoiceManager_Unmanaged : public CVoiceManager
{
public:
    int Allocate(int iValue, int iVoiceKey, int iLayer) override;
    int Find(int iVoiceKey, int* prgiChains) override;
};

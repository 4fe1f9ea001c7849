#pragma once

#include "kab/voice/CVoiceManager.h"

// Allocates dynamic chains by voice key and layer: reuses the key's record,
// else a free one, else the one released longest ago, else steals the oldest.
class CVoiceManager_PolyphonicID : public CVoiceManager
{
public:
    int Allocate(int iValue, int iVoiceKey, int iLayer) override;
    int Find(int iVoiceKey, int* prgiChains) override;

private:
    int ChooseRecord(int cRecords, int iVoiceKey, int iLayer) const;
};

#pragma once

#include "kab/voice/CTuner.h"

// Equal temperament around A 440 Hz.
class CTuner_Standard : public CTuner
{
public:
    float PitchToFrequency(float fPitch) override;
    float PitchToRatio(float fPitch) override;
};

#pragma once

#include "kab/module/CModule.h"

// Shapes a phase (input 0) into a pulse of the width on input 2, made of two
// smoothed saws (increment on input 1) a width apart.
class CModule_PhOscillatorReakPulse : public CModule
{
public:
    CModule_PhOscillatorReakPulse();
    ~CModule_PhOscillatorReakPulse() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;

private:
    float* m_pIn0;
    float* m_pIn1;
    float* m_pIn2;
    float* m_pOut;
};

CModule* CreateModule_PhOscillatorReakPulse();

#pragma once

#include "kab/module/CModule.h"

// Shapes a phase (input 0) into a saw rising from -1 to 1 over each cycle,
// with its wrap smoothed over one increment (input 1).
class CModule_PhOscillatorReakSaw : public CModule
{
public:
    CModule_PhOscillatorReakSaw();
    ~CModule_PhOscillatorReakSaw() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;

private:
    float* m_pIn0;
    float* m_pIn1;
    float* m_pOut;
};

CModule* CreateModule_PhOscillatorReakSaw();

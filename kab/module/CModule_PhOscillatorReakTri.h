#pragma once

#include "kab/module/CModule.h"

// Shapes a phase (input 0) into a triangle (0 at phase 0, +1 at 0.25, -1 at
// 0.75), with its corners smoothed over one increment (input 1).
class CModule_PhOscillatorReakTri : public CModule
{
public:
    CModule_PhOscillatorReakTri();
    ~CModule_PhOscillatorReakTri() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;

private:
    float* m_pIn0;
    float* m_pIn1;
    float* m_pOut;
};

CModule* CreateModule_PhOscillatorReakTri();

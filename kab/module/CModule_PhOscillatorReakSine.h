#pragma once

#include "kab/module/CModule.h"

// Shapes a phase (input 0) into a sine, sin(2 pi x), from a polynomial.
class CModule_PhOscillatorReakSine : public CModule
{
public:
    CModule_PhOscillatorReakSine();
    ~CModule_PhOscillatorReakSine() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;

private:
    float* m_pIn;
    float* m_pOut;
};

CModule* CreateModule_PhOscillatorReakSine();

#pragma once

#include "kab/module/CModule.h"

// Blends input 0 into input 1 by a position (input 2) plus a bias: the blend
// factor p = clamp01 (position + bias) gives (1 − p) × a + p × b.
class CModule_LinearCrossfade : public CModule
{
public:
    CModule_LinearCrossfade();
    ~CModule_LinearCrossfade() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    void BlendFixed(int cCount);

    float* m_pA;
    float* m_pB;
    float* m_pPosition;
    float* m_pOut;
    float m_fBias;
};

CModule* CreateModule_LinearCrossfade();

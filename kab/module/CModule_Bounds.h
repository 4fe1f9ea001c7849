#pragma once

#include "kab/module/CModule.h"

// Clamps its input between a lower and an upper bound (−1 and 1 at first).
class CModule_Bounds : public CModule
{
public:
    CModule_Bounds();
    ~CModule_Bounds() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool TicksByBlock() const override;
    void TickBlock(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    static float Clamp(float fValue, float fLower, float fUpper);

    float* m_pIn;
    float* m_pOut;
    float m_fUpperBound;
    float m_fLowerBound;
};

CModule* CreateModule_Bounds();

#pragma once

#include "kab/module/CModule.h"

// Wraps its input into the range of a modulus (1 at first): 2.25 becomes 0.25
// and −0.25 becomes 0.75.
class CModule_Wrap : public CModule
{
public:
    CModule_Wrap();
    ~CModule_Wrap() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool HandleEvent(const CEvent& event) override;

private:
    float* m_pIn;
    float* m_pOut;
    float m_fModulus;
};

CModule* CreateModule_Wrap();

#pragma once

#include "kab/module/CModule.h"

// Passes input 0 while the selector (input 2) is below 0.5, else input 1, or a
// constant while input 1 is unconnected.
class CModule_SelectIn : public CModule
{
public:
    CModule_SelectIn();
    ~CModule_SelectIn() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    void Select(int cCount);

    float* m_pIn0;
    float* m_pIn1;
    float* m_pSelector;
    float* m_pOut;
    float m_fConstant;
};

CModule* CreateModule_SelectIn();

#pragma once

#include "kab/module/CModule.h"

// Passes its input on unchanged; the exit point of a host output.
class CModule_Copy : public CModule
{
public:
    CModule_Copy();
    ~CModule_Copy() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;

private:
    float* m_pIn;
    float* m_pOut;
};

CModule* CreateModule_Copy();

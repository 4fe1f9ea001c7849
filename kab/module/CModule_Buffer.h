#pragma once

#include "kab/module/CModule.h"

// The entry point of a host input: the stream writes the host samples into its
// output buffer before the chains run; the module itself writes nothing and
// sets no flag.
class CModule_Buffer : public CModule
{
public:
    CModule_Buffer();
    ~CModule_Buffer() override;

    bool Init() override;
    void Process(int cCount) override;

private:
    float* m_pOut;
};

CModule* CreateModule_Buffer();

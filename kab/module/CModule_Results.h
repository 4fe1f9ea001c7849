#pragma once

#include "kab/module/CModule.h"

// A sink that pushes every sample of its input into its result buffer, so that
// meters on other threads can read them; it always runs, keeping its source
// chain alive.
class CModule_Results : public CModule
{
public:
    CModule_Results();
    ~CModule_Results() override;

    bool Init() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    float* m_pInput;
};

CModule* CreateModule_Results();

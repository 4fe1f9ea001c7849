#pragma once

#include "kab/module/CModule.h"

// A sink that pushes every sample of its input into its result buffer, so that
// meters on other threads can read them; it always runs, keeping its source
// chain alive.
class CModule_Results : public CModule
{
public:
    // Values per half that the results buffer has storage for from the
    // module's making: a size event up to this many, as a meter sends, arrives
    // in a pass on the audio thread and must not allocate there.
    static constexpr int kcReservedValues = 256;

    CModule_Results();
    ~CModule_Results() override;

    bool Init() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    float* m_pInput;
};

CModule* CreateModule_Results();

#pragma once

#include "kab/module/CModule.h"

// Turns semitones (input 0) into a pitch ratio 2^(x/12) (output 0) with the
// fast power; a static input gives one evaluation and a static fill.
class CModule_2Pow : public CModule
{
public:
    CModule_2Pow();

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;

private:
    float* m_pIn;
    float* m_pOut;
};

CModule* CreateModule_2Pow();

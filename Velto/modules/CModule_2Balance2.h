#pragma once

#include "kab/module/CModule.h"

// Pans a delay line's left (input 0) and right (input 1) signals into the
// stereo output by a position (input 2, 0 left .. 1 right, not clamped).
class CModule_2Balance2 : public CModule
{
public:
    CModule_2Balance2();

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;

private:
    float* m_pIn0;
    float* m_pIn1;
    float* m_pIn2;
    float* m_pOut0;
    float* m_pOut1;
};

CModule* CreateModule_2Balance2();

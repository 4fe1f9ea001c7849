#pragma once

#include "kab/module/CModule.h"

// Changes the width of a stereo pair: the side signal is weighted by the width
// w (input 2 plus a setting) against the mid's 1, both scaled by 1 ÷ (w + 1)
// from w = 1 on and by 1/2 below; w = 1 leaves the pair as it is, w = 0 makes
// both outputs the mid.
class CModule_WidenStereo : public CModule
{
public:
    CModule_WidenStereo();
    ~CModule_WidenStereo() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    float* m_pLeftIn;
    float* m_pRightIn;
    float* m_pWidth;
    float* m_pLeftOut;
    float* m_pRightOut;
    float m_fWidth;
};

CModule* CreateModule_WidenStereo();

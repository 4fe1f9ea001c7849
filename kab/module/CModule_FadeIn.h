#pragma once

#include "kab/module/CModule.h"

// Keeps its input silent until a gate opens, then fades it in linearly over
// the fade time and passes it through. Enabling the module starts the next
// fade from silence.
class CModule_FadeIn : public CModule
{
public:
    enum State
    {
        fs_silent = 0,
        fs_fadingIn = 1,
        fs_passing = 2
    };

    CModule_FadeIn();
    ~CModule_FadeIn() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

private:
    float m_fTime;
    float m_fStep;
    int32_t m_iState;
    float m_fGain;
    float* m_pIn;
    float* m_pOut;
};

CModule* CreateModule_FadeIn();

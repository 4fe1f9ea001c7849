#pragma once

#include "kab/module/CModule.h"

// Passes its input while a gate is open and fades it out linearly over the fade
// time once the gate closes. With voice control on it reports the release and
// the end of the fade to the stream, which frees the voice. Only enabling the
// module restores its gain.
class CModule_FadeOut : public CModule
{
public:
    enum State
    {
        fs_silent = 0,
        fs_passing = 1,
        fs_fadingOut = 2
    };

    CModule_FadeOut();
    ~CModule_FadeOut() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

private:
    float m_fTime;
    float m_fStep;
    int32_t m_iState;
    int32_t m_iPreviousState;
    float m_fGain;
    float* m_pIn;
    float* m_pOut;
};

CModule* CreateModule_FadeOut();

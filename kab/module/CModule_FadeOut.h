#pragma once

#include "kab/module/LinearFade.h"

// Passes its input while a gate is open and fades it out linearly over the fade
// time once the gate closes. With voice control on it reports the release and
// the end of the fade to the stream, which frees the voice. Only enabling the
// module restores its gain.
class CModule_FadeOut : public CLinearFade
{
public:
    CModule_FadeOut();

    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

private:
    void Gate(bool bOn) override;
};

CModule* CreateModule_FadeOut();

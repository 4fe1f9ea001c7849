#pragma once

#include "kab/module/LinearFade.h"

// Keeps its input silent until a gate opens, then fades it in linearly over
// the fade time and passes it through. Enabling the module starts the next
// fade from silence.
class CModule_FadeIn : public CLinearFade
{
public:
    CModule_FadeIn();

    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

private:
    void Gate(bool bOn) override;
};

CModule* CreateModule_FadeIn();

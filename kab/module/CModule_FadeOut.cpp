#include "kab/module/CModule_FadeOut.h"

#include <new>

#include "kab/flow/CEvent.h"

CModule_FadeOut::CModule_FadeOut() : CLinearFade(fd_out) {}

bool CModule_FadeOut::HandleEvent(const CEvent& event)
{
    if (HandleGateEvent(event))
        return true;
    if (event.etType != et_setRelease)
        return false;
    m_fTime = event.fValue;
    return true;
}

// A gate off on a silent gain has nothing to fade and falls silent at once.
void CModule_FadeOut::Gate(bool bOn)
{
    if (bOn)
        m_iState = fs_passing;
    else
        m_iState = m_fGain > 0.0f ? fs_fading : fs_silent;
}

void CModule_FadeOut::ActivityChanged(int iReason)
{
    if (iReason == ar_marked || iReason == ar_chainEnabled)
        m_fGain = 1.0f;
}

CModule* CreateModule_FadeOut()
{
    return new (std::nothrow) CModule_FadeOut;
}

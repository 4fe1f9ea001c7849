/*
 * Fades the input in from silence through the linear fade of CLinearFade: gate events go to the
 * base, an attack event sets the fade time, and enabling resets the gain.
 */
#include "kab/module/CModule_FadeIn.h"

#include <new>

#include "kab/flow/CEvent.h"

CModule_FadeIn::CModule_FadeIn() : CLinearFade(fd_in) {}

bool CModule_FadeIn::HandleEvent(const CEvent& event)
{
    if (HandleGateEvent(event))
        return true;
    if (event.etType != et_setAttack)
        return false;
    m_fTime = event.fValue;
    return true;
}

// A gate off changes nothing: the input, once faded in, passes.
void CModule_FadeIn::Gate(bool bOn)
{
    if (bOn)
        m_iState = fs_fading;
}

void CModule_FadeIn::ActivityChanged(int iReason)
{
    // Silence here is where the next fade starts.
    if (iReason == ar_marked || iReason == ar_chainEnabled)
        m_fGain = 0.0f;
}

CModule* CreateModule_FadeIn()
{
    return new (std::nothrow) CModule_FadeIn;
}

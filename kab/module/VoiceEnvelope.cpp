/*
 * Turns gate and voice-control events into state bookkeeping, and at each sub-block tells the
 * stream when a controlled voice was released or fell silent. HandleGateEvent records the state
 * before a gate, and ReportVoice compares against that record.
 */
#include "kab/module/VoiceEnvelope.h"

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"

CVoiceEnvelope::CVoiceEnvelope(int32_t iPlaying, int32_t iReleasing, bool bVoiceControl)
    : m_iState(kiSilent), m_iPreviousState(kiSilent), m_iPlaying(iPlaying), m_iReleasing(iReleasing),
      m_bTakesVoiceControl(bVoiceControl)
{
}

bool CVoiceEnvelope::HandleGateEvent(const CEvent& event)
{
    if (event.etType == et_setVoiceControl && m_bTakesVoiceControl)
    {
        m_bVoiceControl = event.iValue != 0;
        return true;
    }
    if (event.etType != et_setGate)
        return false;
    // Saved before Gate changes m_iState, so the next ReportVoice can see the move from playing to
    // release.
    m_iPreviousState = m_iState;
    // A gate on makes the voice live again, so a later fall to silence is reported afresh.
    if (event.iValue != 0)
        m_bFinished = false;
    Gate(event.iValue != 0);
    return true;
}

void CVoiceEnvelope::ReportVoice()
{
    if (m_bVoiceControl)
    {
        if (m_iPreviousState == m_iPlaying && m_iState == m_iReleasing)
            m_pStream->VoiceReleased(m_iChain);
        if (m_iPreviousState != kiSilent && m_iState == kiSilent)
        {
            m_bFinished = true;
            m_pStream->VoiceFinished(m_iChain);
        }
    }
    // Resetting here means each change is reported once, not again at every later sub-block.
    m_iPreviousState = m_iState;
}

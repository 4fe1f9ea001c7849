#pragma once

#include <cstdint>

#include "kab/module/CModule.h"

// Base of the gate-driven envelopes: their state, the state before the last
// gate or sub-block, and the reports that let the stream free a voice. With
// voice control on (et_setVoiceControl), the stream hears at the start of a
// sub-block that the voice was released when the envelope went from playing
// to its release, and that it may end when the envelope fell silent, which
// marks the module finished. State 0 is silent in every envelope.
class CVoiceEnvelope : public CModule
{
public:
    static constexpr int32_t kiSilent = 0;

protected:
    // iPlaying and iReleasing: the subclass's states of an open gate and of
    // the release after it. An envelope that never ends its voice takes no
    // voice control (bVoiceControl false).
    CVoiceEnvelope(int32_t iPlaying, int32_t iReleasing, bool bVoiceControl);

    // et_setGate, which keeps the state before it, holds the voice again on a
    // gate on, and leaves the new state to Gate; et_setVoiceControl where the
    // envelope takes it. False for any other event.
    bool HandleGateEvent(const CEvent& event);
    virtual void Gate(bool bOn) = 0;

    // At the start of a sub-block: the reports for the change since the last
    // gate or sub-block.
    void ReportVoice();

    int32_t m_iState;
    int32_t m_iPreviousState;

private:
    const int32_t m_iPlaying;
    const int32_t m_iReleasing;
    const bool m_bTakesVoiceControl;
};

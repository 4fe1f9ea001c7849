#pragma once

#include "kab/module/CModule.h"

class CTuner;

// The playback position of a sample in milliseconds (its output), moving at
// the speed the pitch on input 0 gives relative to the root pitch, between a
// start and an end marker, forward or in reverse, with an optional loop (its
// ends moved by inputs 1 and 2) played round or back and forth, and modes that
// play on to the end once the gate closes.
class CModule_PhasorRamp : public CModule
{
public:
    enum PlayState
    {
        ps_stopped = 0,
        ps_forward = 1,
        ps_reverse = 2,
        ps_forwardToEnd = 3,
        ps_reverseToStart = 4
    };

    CModule_PhasorRamp();
    ~CModule_PhasorRamp() override;

    bool Init() override;
    bool BlockStart() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

    double GetPosition() const { return m_dPosition; }
    int GetPlayState() const { return m_iPlayState; }

private:
    typedef void (CModule_PhasorRamp::*StepKernel)(float fLoopStart, float fLoopEnd);

    void UpdateIncrement(float fPitch);
    void Step(float fLoopStart, float fLoopEnd);
    void LoopStep(float fLoopStart, float fLoopEnd);
    void EndMarkerRule();
    void StartMarkerRule();

    double m_dPosition;
    CTuner* m_pTuner;
    float* m_pIn0;
    float* m_pIn1;
    float* m_pIn2;
    float* m_pOut;
    float m_fLastPitchDifference;
    float m_fSamplePeriod;
    float m_fIncrement;
    float m_fRootPitch;
    float m_fSize;
    float m_fStartMarker;
    float m_fEndMarker;
    float m_fLoopStart;
    float m_fLoopEnd;
    int32_t m_iPlayState;
    bool m_bReverse;
    bool m_bComplete;
    bool m_bLoop;
    bool m_bBidirectional;
    StepKernel m_pfnStep;
};

CModule* CreateModule_PhasorRamp();

#pragma once

#include "kab/module/CModule.h"

class CTuner;

// A phase ramp in [0, 1) (output 0) at the frequency of the pitch on input 0,
// through the stream's tuner, with its increment (output 1). Hard sync: when
// the sync input (1) falls, the phase restarts at the sync value.
class CModule_PhasorTuned : public CModule
{
public:
    CModule_PhasorTuned();
    ~CModule_PhasorTuned() override;

    bool Init() override;
    bool BlockStart() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    void ActivityChanged(int iReason) override;

private:
    void UpdateIncrement(float fPitch);
    void SyncStep(float fSync);
    // One sample; a static pitch is read on the first sample of the sub-block
    // only, and a static sync input is recorded without being tested.
    template <bool bStaticPitch, bool bStaticSync, bool bFirst>
    void TickWith();

    void (CModule_PhasorTuned::*m_pfnTick)();
    float m_fPhase;
    CTuner* m_pTuner;
    float* m_pIn0;
    float* m_pIn1;
    float* m_pOut0;
    float* m_pOut1;
    float m_fLastPitch;
    float m_fLastSync;
    float m_fSamplePeriod;
    float m_fIncrement;
};

CModule* CreateModule_PhasorTuned();

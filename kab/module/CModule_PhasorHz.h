#pragma once

#include "kab/module/CModule.h"

// A phase ramp in [0, 1) (output 0) at the frequency in Hz of input 0, with
// its per-sample increment (output 1, at most 0.5). A negative frequency runs
// like its magnitude.
class CModule_PhasorHz : public CModule
{
public:
    CModule_PhasorHz();
    ~CModule_PhasorHz() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;

private:
    void UpdateIncrement(float fFrequency);
    void ProcessStatic(int cCount);
    void ProcessDynamic(int cCount);
    // Per-sample kernels: a static frequency is read on the first sample of
    // the sub-block only.
    void TickStaticFirst();
    void TickStatic();
    void TickDynamic();

    void (CModule_PhasorHz::*m_pfnTick)();
    float m_fPhase;
    float m_fIncrement;
    float* m_pIn;
    float* m_pOut0;
    float* m_pOut1;
    float m_fLastFrequency;
    float m_fSamplePeriod;
};

CModule* CreateModule_PhasorHz();

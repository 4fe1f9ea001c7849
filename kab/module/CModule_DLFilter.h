#pragma once

#include <cstdint>

#include "kab/module/CModule.h"
#include "kab/module/SlewLimiter.h"

class CTuner;

// Two cascaded state-variable sections whose coefficients are read from four
// 11 x 11 tables over cutoff and resonance: low-pass, high-pass or band-pass of
// input 0, with the cutoff as a pitch on input 1 and the resonance on input 2.
class CModule_DLFilter : public CModule
{
public:
    enum FilterMode
    {
        fm_lowPass = 0,
        fm_highPass = 1,
        fm_bandPass = 2
    };

    CModule_DLFilter();
    ~CModule_DLFilter() override;

    bool Init() override;
    bool BlockStart() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

    float GetGain() const { return m_fGain; }

private:
    void UpdateCoefficients(float fPitch, float fResonance);
    float Step(float fInput);
    void ClearState();

    // Coefficient updates: every sample (a control input changes within the
    // sub-block), once (both are constant) or every control interval (the
    // flags say neither).
    void ProcessPerSample(int cCount);
    void ProcessOnce(int cCount);
    void ProcessCountdown(int cCount);
    void TickPerSample();
    void TickOnceFirst();
    void TickPlain();
    void TickCountdown();

    float* m_pIn0;
    float* m_pIn1;
    float* m_pIn2;
    float* m_pOut;
    float m_fGain;
    float m_fG1;
    float m_fC1;
    float m_fG2;
    float m_fC2;
    float m_fPrevIn1;
    float m_fPrevIn2;
    float m_fLow1;
    float m_fBand1;
    float m_fHigh1;
    float* m_pOut1;
    float m_fLow2;
    float m_fBand2;
    float m_fHigh2;
    float* m_pOut2;
    SlewLimiter m_Slew;
    CTuner* m_pTuner;
    float m_fLastFrequency;
    float m_fLastResonance;
    int32_t m_iMode;
    bool m_bRan;
    void (CModule_DLFilter::*m_pfnTick)();
    int32_t m_iCountdown;
    int32_t m_iControlInterval;
    void (CModule_DLFilter::*m_pfnProcess)(int cCount);
    // Coefficients have been computed at least once: the first computation
    // skips the change test, which would otherwise leave a filter with a tiny
    // cutoff and resonance silent.
    bool m_bCoefficientsSet;
};

CModule* CreateModule_DLFilter();

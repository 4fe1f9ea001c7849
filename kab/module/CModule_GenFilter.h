#pragma once

#include <cstdint>

#include "kab/module/CModule.h"
#include "kab/module/SlewLimiter.h"

class CTuner;

// A general filter of input 0 with its cutoff as a pitch on input 1: a
// one-pole low-pass or high-pass (bilinear transform), or a normalised
// two-zero (notch) section whose zero radius is the resonance on input 2.
class CModule_GenFilter : public CModule
{
public:
    enum GenFilterType
    {
        gf_onePoleLowPass = 0,
        gf_onePoleHighPass = 1,
        gf_twoZero = 2
    };

    CModule_GenFilter();
    ~CModule_GenFilter() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool TicksByBlock() const override;
    void TickBlock(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

    float GetA0() const { return m_fA0; }
    float GetA1() const { return m_fA1; }
    float GetB1() const { return m_fB1; }

private:
    void SetType(int iType);
    void OnePoleCoefficients(float fPitch);
    void TwoZeroCoefficients(float fPitch);
    void SmoothResonance(float fResonance);
    void JumpResonance(float fResonance);
    template <bool bTwoZero>
    void ChooseKernels(bool bDynamic, bool bStatic);
    template <bool bTwoZero>
    void UpdateCoefficients(float fPitch);
    template <bool bTwoZero>
    float Step(float fInput);
    // Step on the filter's state held in x1 and x2.
    template <bool bTwoZero>
    static float StepOn(float fInput, float fA0, float fA1, float fB1, float& x1, float& x2);
    template <bool bTwoZero>
    void TickPlainBlock(int cCount);

    // Coefficient updates: every sample (a control input changes within the
    // sub-block), once (the controls are constant) or every control interval
    // (the flags say neither).
    template <bool bTwoZero>
    void ProcessPerSample(int cCount);
    template <bool bTwoZero>
    void ProcessOnce(int cCount);
    template <bool bTwoZero>
    void ProcessCountdown(int cCount);
    template <bool bTwoZero>
    void TickPerSample();
    template <bool bTwoZero>
    void TickOnceFirst();
    template <bool bTwoZero>
    void TickPlain();
    template <bool bTwoZero>
    void TickCountdown();

    float* m_pIn0;
    float* m_pIn1;
    float* m_pIn2;
    float* m_pOut;
    SlewLimiter m_Slew;
    float m_fResonance;
    float m_fResonanceCoeff;
    CTuner* m_pTuner;
    int32_t m_iType;
    float m_fA0;
    float m_fA1;
    float m_fB1;
    float m_fX1;
    float m_fX2;
    void (CModule_GenFilter::*m_pfnProcess)(int cCount);
    void (CModule_GenFilter::*m_pfnTick)();
    // The kernels of the current type: the two-zero ones, or the one-pole ones
    // (types 0, 1 and any type other than 2 set after them).
    bool m_bTwoZeroKernels;
    int32_t m_iCountdown;
    int32_t m_iControlInterval;
    float m_fLastOmega;
    // The sample rate of the last one-pole computation: a new rate needs new
    // coefficients even for the same cutoff.
    float m_fLastSampleRate;
};

CModule* CreateModule_GenFilter();

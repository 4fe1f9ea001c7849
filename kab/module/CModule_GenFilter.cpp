/*
 * Filters input 0 with coefficients recomputed from a cutoff pitch on input 1 and, for the
 * two-zero type, a resonance on input 2. Prepare picks a matching pair of member-function kernels
 * for Process and Tick from the control ports' flags, and Process and Tick only dispatch through
 * them. Each kernel updates the coefficients per sample, once per sub-block or once per control
 * interval, and then runs Step on the shared state in m_fX1 and m_fX2. A type change or a reset
 * clears that state and forces the next one-pole computation.
 */
#include "kab/module/CModule_GenFilter.h"

#include <cmath>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/voice/CTuner.h"

static const float kfTwoPi = 6.2831855f;
// The angular cutoff that no computation produces: forces the next one.
static const float kfNoOmega = -1000.0f;

CModule_GenFilter::CModule_GenFilter()
    : m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_pIn2(nullptr),
      m_pOut(nullptr),
      m_fResonance(0.0f),
      m_fResonanceCoeff(0.0085f),
      m_pTuner(nullptr),
      m_iType(gf_onePoleLowPass),
      m_fA0(0.0f),
      m_fA1(0.0f),
      m_fB1(0.0f),
      m_fX1(0.0f),
      m_fX2(0.0f),
      m_pfnProcess(&CModule_GenFilter::ProcessPerSample<false>),
      m_pfnTick(&CModule_GenFilter::TickPerSample<false>),
      m_bTwoZeroKernels(false),
      m_iCountdown(0),
      m_iControlInterval(0),
      m_fLastOmega(0.0f),
      m_fLastSampleRate(0.0f)
{
    m_cInputs = 3;
    m_cOutputs = 1;
}

CModule_GenFilter::~CModule_GenFilter() = default;

bool CModule_GenFilter::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_InputPorts.BindInput(2, &m_pIn2);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

// The new type's kernels take effect only at the next Prepare, which reads m_bTwoZeroKernels to
// choose them.
void CModule_GenFilter::SetType(int iType)
{
    m_iType = iType;
    if (iType == gf_onePoleLowPass || iType == gf_onePoleHighPass)
        m_bTwoZeroKernels = false;
    else if (iType == gf_twoZero)
        m_bTwoZeroKernels = true;
    m_fA0 = m_fA1 = m_fB1 = 0.0f;
    m_fX1 = m_fX2 = 0.0f;
    m_fLastOmega = kfNoOmega;
}

// A dynamic control wins over a static one. When neither flag is set, the coefficients follow the
// control interval.
template <bool bTwoZero>
void CModule_GenFilter::ChooseKernels(bool bDynamic, bool bStatic)
{
    if (bDynamic)
    {
        m_pfnProcess = &CModule_GenFilter::ProcessPerSample<bTwoZero>;
        m_pfnTick = &CModule_GenFilter::TickPerSample<bTwoZero>;
    }
    else if (bStatic)
    {
        m_pfnProcess = &CModule_GenFilter::ProcessOnce<bTwoZero>;
        m_pfnTick = &CModule_GenFilter::TickOnceFirst<bTwoZero>;
    }
    else
    {
        m_pfnProcess = &CModule_GenFilter::ProcessCountdown<bTwoZero>;
        m_pfnTick = &CModule_GenFilter::TickCountdown<bTwoZero>;
    }
}

// The one-pole kernels look at the cutoff only; the two-zero kernels at the
// cutoff and the resonance, in block and in per-sample runs alike.
bool CModule_GenFilter::Prepare()
{
    m_pTuner = m_pStream->GetTuner();
    m_OutputPorts.SetDynamic(0);
    m_iCountdown = 0;
    m_iControlInterval = m_pStream->GetControlInterval();
    bool bDynamic = m_InputPorts.IsDynamic(1);
    bool bStatic = m_InputPorts.IsStatic(1);
    // For the two-zero kernels the resonance joins the cutoff: either one being dynamic means
    // per-sample updates, and only both being static means a single update.
    if (m_bTwoZeroKernels)
    {
        bDynamic = bDynamic || m_InputPorts.IsDynamic(2);
        bStatic = bStatic && m_InputPorts.IsStatic(2);
    }
    if (m_bTwoZeroKernels)
        ChooseKernels<true>(bDynamic, bStatic);
    else
        ChooseKernels<false>(bDynamic, bStatic);
    return true;
}

// Bilinear one-pole; any type but 0 is the high-pass. Without a sample rate
// there is nothing to compute, and the coefficients stay as they are.
void CModule_GenFilter::OnePoleCoefficients(float fPitch)
{
    const float fRate = m_pStream->GetSampleRate();
    if (!(fRate > 0.0f))
        return;
    // Without a tuner the cutoff is 0 Hz. For the low-pass this gives a0 = a1 = 0 and b1 = 1, so
    // the output holds its last value.
    float fFrequency = m_pTuner != nullptr ? m_pTuner->PitchToFrequency(fPitch) : 0.0f;
    if (!(fFrequency > 0.0f))
        fFrequency = 0.0f;
    else if (fFrequency > fRate / 2.0f)
        fFrequency = fRate / 2.0f;
    const float fOmega = kfTwoPi * fFrequency;
    // The cached omega and rate skip the division when the cutoff has barely moved. kfNoOmega is
    // far from any real omega, so it never matches.
    if (std::fabs(fOmega - m_fLastOmega) <= 0.00004f && fRate == m_fLastSampleRate)
        return;
    m_fLastOmega = fOmega;
    m_fLastSampleRate = fRate;
    // As an example, at 48000 Hz with the cutoff clamped to 24000 Hz, omega is about 150796 and k
    // is 1/246796. The low-pass then gets a0 = a1 ≈ 0.611 and b1 ≈ -0.222, and b1 multiplies the
    // previous output.
    const float k = 1.0f / (2.0f * fRate + fOmega);
    if (m_iType == gf_onePoleLowPass)
    {
        m_fA0 = fOmega * k;
        m_fA1 = fOmega * k;
    }
    else
    {
        m_fA0 = 2.0f * fRate * k;
        m_fA1 = -2.0f * fRate * k;
    }
    m_fB1 = (2.0f * fRate - fOmega) * k;
}

// Zeros at radius r and angle +-2 pi f / rate; the gain keeps every frequency
// at or below unity.
void CModule_GenFilter::TwoZeroCoefficients(float fPitch)
{
    const float fRate = m_pStream->GetSampleRate();
    if (!(fRate > 0.0f))
        return;
    float fFrequency = m_pTuner != nullptr ? m_pTuner->PitchToFrequency(fPitch) : 0.0f;
    // The cutoff is kept between 20 Hz and just under half the rate, so the cosine's angle stays
    // inside (0, pi).
    if (!(fFrequency > 20.0f))
        fFrequency = 20.0f;
    else if (fFrequency > 0.49999f * fRate)
        fFrequency = 0.49999f * fRate;
    float r = m_fResonance;
    if (!(r > 0.0f))
        r = 0.0f;
    else if (r > 1.0f)
        r = 1.0f;
    // For example, with r = 1 and a cutoff at a quarter of the rate, the cosine is 0, so a = 0 and
    // g = 1/2. The output is then half the input plus half the input two samples back, which is a
    // zero at that frequency. g divides by the sum of the coefficients' magnitudes.
    const float a =
        -2.0f * r * static_cast<float>(std::cos(static_cast<double>(kfTwoPi * fFrequency / fRate)));
    const float g = 1.0f / (std::fabs(a) + 1.0f + r * r);
    m_fA0 = g;
    m_fA1 = g * a;
    m_fB1 = g * r * r;
}

// A resonance that is not finite is ignored: the smoother is never reset.
void CModule_GenFilter::SmoothResonance(float fResonance)
{
    // Each call moves the resonance 0.85% of the way toward the target, plus a tiny constant bias.
    if (std::isfinite(fResonance))
        m_fResonance = m_fResonance + (fResonance - m_fResonance) * m_fResonanceCoeff + 1e-8f;
}

void CModule_GenFilter::JumpResonance(float fResonance)
{
    if (std::isfinite(fResonance))
        m_fResonance = fResonance;
}

template <bool bTwoZero>
void CModule_GenFilter::UpdateCoefficients(float fPitch)
{
    if (bTwoZero)
        TwoZeroCoefficients(fPitch);
    else
        OnePoleCoefficients(fPitch);
}

template <bool bTwoZero>
float CModule_GenFilter::StepOn(float fInput, float fA0, float fA1, float fB1, float& x1, float& x2)
{
    // y = a0*x + a1*x1 + b1*x2. For the two-zero type x1 and x2 are the last two inputs. For the
    // one-pole type x1 is the last input and x2 the last output, which makes b1 the feedback term.
    const float x = fInput + 1e-8f;
    const float y = x * fA0 + x1 * fA1 + x2 * fB1 + 1e-8f;
    if (bTwoZero)
    {
        x2 = x1;
        x1 = x;
    }
    else
    {
        x1 = x;
        x2 = y;
    }
    return y;
}

template <bool bTwoZero>
float CModule_GenFilter::Step(float fInput)
{
    return StepOn<bTwoZero>(fInput, m_fA0, m_fA1, m_fB1, m_fX1, m_fX2);
}

void CModule_GenFilter::Process(int cCount)
{
    (this->*m_pfnProcess)(cCount);
}

template <bool bTwoZero>
void CModule_GenFilter::ProcessPerSample(int cCount)
{
    for (int i = 0; i < cCount; ++i)
        TickPerSample<bTwoZero>();
}

template <bool bTwoZero>
void CModule_GenFilter::ProcessOnce(int cCount)
{
    // Jumping the slew limiter to the cutoff lets later smoothed updates start from it. Only the
    // first control samples are read, and the control cursors are not advanced.
    SlewJump(m_Slew, *m_pIn1);
    if (bTwoZero)
        JumpResonance(*m_pIn2);
    UpdateCoefficients<bTwoZero>(*m_pIn1);
    for (int i = 0; i < cCount; ++i)
        *m_pOut++ = Step<bTwoZero>(*m_pIn0++);
}

// The control cursors move by one interval per update, while the countdown
// restarts at the interval and runs down to 0 before the next one.
template <bool bTwoZero>
void CModule_GenFilter::ProcessCountdown(int cCount)
{
    for (int k = 0; k < cCount; ++k)
    {
        if (m_iCountdown == 0)
        {
            m_iCountdown = m_iControlInterval;
            SlewJump(m_Slew, *m_pIn1);
            if (bTwoZero)
                JumpResonance(*m_pIn2);
            UpdateCoefficients<bTwoZero>(*m_pIn1);
            // The cursors move only while a whole interval remains in this call. With 64 samples
            // and an interval of 16, updates fall at samples 0, 17, 34 and 51, and the cursors
            // move after the first three only.
            if (cCount - 1 - k >= m_iControlInterval)
            {
                m_pIn1 += m_iControlInterval;
                m_pIn2 += m_iControlInterval;
            }
        }
        else
        {
            --m_iCountdown;
        }
        *m_pOut++ = Step<bTwoZero>(*m_pIn0++);
    }
}

void CModule_GenFilter::Tick()
{
    (this->*m_pfnTick)();
}

template <bool bTwoZero>
void CModule_GenFilter::TickPerSample()
{
    // Per-sample ticks smooth the resonance and slew the cutoff instead of jumping them. Input 2's
    // cursor advances even for the one-pole type.
    if (bTwoZero)
        SmoothResonance(*m_pIn2);
    ++m_pIn2;
    UpdateCoefficients<bTwoZero>(SlewTowards(m_Slew, *m_pIn1++));
    *m_pOut++ = Step<bTwoZero>(*m_pIn0++);
}

template <bool bTwoZero>
void CModule_GenFilter::TickOnceFirst()
{
    // Prepare installs this kernel again for each static sub-block. The first tick computes the
    // coefficients, and the rest of the run only filters.
    m_pfnTick = &CModule_GenFilter::TickPlain<bTwoZero>;
    TickPerSample<bTwoZero>();
}

template <bool bTwoZero>
void CModule_GenFilter::TickPlain()
{
    ++m_pIn1;
    ++m_pIn2;
    *m_pOut++ = Step<bTwoZero>(*m_pIn0++);
}

template <bool bTwoZero>
void CModule_GenFilter::TickCountdown()
{
    if (m_iCountdown == 0)
    {
        m_iCountdown = m_iControlInterval;
        SlewJump(m_Slew, *m_pIn1);
        if (bTwoZero)
            JumpResonance(*m_pIn2);
        UpdateCoefficients<bTwoZero>(*m_pIn1);
    }
    else
    {
        --m_iCountdown;
    }
    ++m_pIn1;
    ++m_pIn2;
    *m_pOut++ = Step<bTwoZero>(*m_pIn0++);
}

bool CModule_GenFilter::TicksByBlock() const
{
    return true;
}

// Past a run's first sample, constant controls leave only the filter itself,
// which runs on local copies of its state.
void CModule_GenFilter::TickBlock(int cCount)
{
    // Comparing against the plain kernel's address tells whether only the filter itself remains to
    // run.
    if (m_pfnTick == &CModule_GenFilter::TickPlain<false>)
        TickPlainBlock<false>(cCount);
    else if (m_pfnTick == &CModule_GenFilter::TickPlain<true>)
        TickPlainBlock<true>(cCount);
    else
        CModule::TickBlock(cCount);
}

template <bool bTwoZero>
void CModule_GenFilter::TickPlainBlock(int cCount)
{
    const float* pIn = m_pIn0;
    float* pOut = m_pOut;
    const float fA0 = m_fA0, fA1 = m_fA1, fB1 = m_fB1;
    // Locals keep the loop off the member fields; the state is stored back after it.
    float x1 = m_fX1, x2 = m_fX2;
    for (int i = 0; i < cCount; ++i)
        pOut[i] = StepOn<bTwoZero>(pIn[i], fA0, fA1, fB1, x1, x2);
    m_fX1 = x1;
    m_fX2 = x2;
    m_pIn0 += cCount;
    m_pIn1 += cCount;
    m_pIn2 += cCount;
    m_pOut += cCount;
}

bool CModule_GenFilter::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setFilterType:
        SetType(event.iValue);
        return true;
    case et_reset:
        // The slew limiter and the resonance smoother keep their values.
        m_fA0 = m_fA1 = m_fB1 = 0.0f;
        m_fX1 = m_fX2 = 0.0f;
        m_fLastOmega = kfNoOmega;
        return true;
    default:
        return false;
    }
}

CModule* CreateModule_GenFilter()
{
    return new (std::nothrow) CModule_GenFilter;
}

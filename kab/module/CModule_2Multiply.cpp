#include "kab/module/CModule_2Multiply.h"

#include <emmintrin.h>
#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

CModule_2Multiply::CModule_2Multiply()
    : m_pfnBlock(nullptr),
      m_pfnSample(nullptr),
      m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_fConstant(0.0f),
      m_pOut(nullptr)
{
    m_cInputs = 2;
    m_cOutputs = 1;
}

CModule_2Multiply::~CModule_2Multiply() = default;

bool CModule_2Multiply::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_2Multiply::Prepare()
{
    const CInputManager& in = m_InputPorts;
    if (!in.IsConnected(1))
    {
        const bool bConstantSilent = IsNearZero(m_fConstant);
        SetOutputFlags(m_OutputPorts, 0, in.IsZero(0) || bConstantSilent, in.IsStatic(0),
                       in.IsDynamic(0) && !bConstantSilent);
        if (m_OutputPorts.IsStatic(0))
            m_pfnBlock = &CModule_2Multiply::FillScaledByConstant;
        else if (IsNearOne(m_fConstant))
            m_pfnBlock = &CModule_2Multiply::CopyInput0;
        else
            m_pfnBlock = &CModule_2Multiply::ScaleByConstant;
        m_pfnSample = &CModule_2Multiply::TickScaleByConstant;
    }
    else
    {
        const bool bSilent = in.IsZero(0) || in.IsZero(1);
        SetOutputFlags(m_OutputPorts, 0, bSilent, in.IsStatic(0) && in.IsStatic(1),
                       (in.IsDynamic(0) || in.IsDynamic(1)) && !bSilent);
        if (m_OutputPorts.IsStatic(0))
            m_pfnBlock = &CModule_2Multiply::FillProduct;
        else if (in.IsStatic(0))
            m_pfnBlock = &CModule_2Multiply::ScaleInput1ByInput0;
        else if (in.IsStatic(1))
            m_pfnBlock = &CModule_2Multiply::ScaleInput0ByInput1;
        else
            m_pfnBlock = &CModule_2Multiply::MultiplyInputs;
        m_pfnSample = &CModule_2Multiply::TickMultiplyInputs;
    }
    if (m_OutputPorts.IsZero(0))
    {
        m_pfnBlock = &CModule_2Multiply::SkipOutput;
        m_pfnSample = &CModule_2Multiply::TickZero;
    }
    return true;
}

void CModule_2Multiply::Process(int cCount)
{
    (this->*m_pfnBlock)(cCount);
    m_pIn0 += cCount;
    m_pIn1 += cCount;
}

// A module on a feedback loop takes the loop on one input and, as a rule, a
// signal on the other, so the product of two inputs is the kernel of most feedback
// runs: called directly it inlines here, saving an indirect call per sample.
void CModule_2Multiply::Tick()
{
    if (m_pfnSample == &CModule_2Multiply::TickMultiplyInputs)
        TickMultiplyInputs();
    else
        (this->*m_pfnSample)();
}

bool CModule_2Multiply::TicksByBlock() const
{
    return true;
}

// The per-sample kernels of a feedback run as loops over the samples that
// remain once the run's first sample is done; a silent output ticks one by one.
void CModule_2Multiply::TickBlock(int cCount)
{
    const float* pA = m_pIn0;
    const float* pB = m_pIn1;
    const float fConstant = m_fConstant;
    if (m_pfnSample == &CModule_2Multiply::TickMultiplyInputs)
        WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] * pB[i] + kfDenormalGuard; });
    else if (m_pfnSample == &CModule_2Multiply::TickScaleByConstant)
        WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] * fConstant + kfDenormalGuard; });
    else
    {
        CModule::TickBlock(cCount);
        return;
    }
    m_pIn0 += cCount;
    m_pIn1 += cCount;
}

bool CModule_2Multiply::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    m_fConstant = event.fValue;
    return true;
}

void CModule_2Multiply::SkipOutput(int cCount)
{
    m_OutputPorts.Skip(0, cCount);
}

void CModule_2Multiply::FillScaledByConstant(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, *m_pIn0 * m_fConstant);
}

void CModule_2Multiply::FillProduct(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, *m_pIn0 * *m_pIn1);
}

void CModule_2Multiply::CopyInput0(int cCount)
{
    CopySamples(m_pOut, m_pIn0, cCount);
}

void CModule_2Multiply::ScaleByConstant(int cCount)
{
    Scale(m_pIn0, m_fConstant, cCount);
}

void CModule_2Multiply::ScaleInput1ByInput0(int cCount)
{
    Scale(m_pIn1, *m_pIn0, cCount);
}

void CModule_2Multiply::ScaleInput0ByInput1(int cCount)
{
    Scale(m_pIn0, *m_pIn1, cCount);
}

// A factor within 1e-6 of 1 leaves the signal as it is.
void CModule_2Multiply::Scale(const float* pSignal, float fFactor, int cCount)
{
    if (IsNearOne(fFactor))
        CopySamples(m_pOut, pSignal, cCount);
    else
        WriteSamples(m_pOut, cCount, [=](int i) { return pSignal[i] * fFactor; });
}

// Four products per vector operation, then the last one to three singly.
void CModule_2Multiply::MultiplyInputs(int cCount)
{
    const float* pA = m_pIn0;
    const float* pB = m_pIn1;
    float* pTo = m_pOut;
    int i = 0;
    for (; i + 4 <= cCount; i += 4)
        _mm_storeu_ps(pTo + i, _mm_mul_ps(_mm_loadu_ps(pA + i), _mm_loadu_ps(pB + i)));
    for (; i < cCount; ++i)
        pTo[i] = pA[i] * pB[i];
    m_pOut = pTo + cCount;
}

void CModule_2Multiply::TickZero()
{
    *m_pOut++ = 0.0f;
    ++m_pIn0;
    ++m_pIn1;
}

void CModule_2Multiply::TickScaleByConstant()
{
    *m_pOut++ = *m_pIn0++ * m_fConstant + kfDenormalGuard;
    ++m_pIn1;
}

void CModule_2Multiply::TickMultiplyInputs()
{
    *m_pOut++ = *m_pIn0++ * *m_pIn1++ + kfDenormalGuard;
}

CModule* CreateModule_2Multiply()
{
    return new (std::nothrow) CModule_2Multiply;
}

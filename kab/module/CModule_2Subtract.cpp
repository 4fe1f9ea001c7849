#include "kab/module/CModule_2Subtract.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

CModule_2Subtract::CModule_2Subtract()
    : m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_fConstant(0.0f),
      m_pOut(nullptr),
      m_pfnBlock(nullptr),
      m_pfnSample(nullptr)
{
    m_cInputs = 2;
    m_cOutputs = 1;
}

CModule_2Subtract::~CModule_2Subtract() = default;

bool CModule_2Subtract::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_2Subtract::Prepare()
{
    const CInputManager& in = m_InputPorts;
    const bool bConstantSilent = IsNearZero(m_fConstant);
    BlockKernel pfnStatic;
    if (!in.IsConnected(0))
    {
        SetOutputFlags(m_OutputPorts, 0, in.IsZero(1) && bConstantSilent, in.IsStatic(1),
                       in.IsDynamic(1));
        pfnStatic = &CModule_2Subtract::FillConstantMinusInput;
        m_pfnBlock = &CModule_2Subtract::ConstantMinusInput;
        m_pfnSample = &CModule_2Subtract::TickConstantMinusInput;
    }
    else if (!in.IsConnected(1))
    {
        SetOutputFlags(m_OutputPorts, 0, in.IsZero(0) && bConstantSilent, in.IsStatic(0),
                       in.IsDynamic(0));
        pfnStatic = &CModule_2Subtract::FillInputMinusConstant;
        // Subtracting nothing is a copy.
        m_pfnBlock = bConstantSilent ? &CModule_2Subtract::CopyInput0
                                     : &CModule_2Subtract::InputMinusConstant;
        m_pfnSample = &CModule_2Subtract::TickInputMinusConstant;
    }
    else
    {
        SetOutputFlags(m_OutputPorts, 0, in.IsZero(0) && in.IsZero(1),
                       in.IsStatic(0) && in.IsStatic(1), in.IsDynamic(0) || in.IsDynamic(1));
        pfnStatic = &CModule_2Subtract::FillDifference;
        m_pfnBlock = &CModule_2Subtract::SubtractInputs;
        m_pfnSample = &CModule_2Subtract::TickSubtractInputs;
    }
    if (m_OutputPorts.IsZero(0))
    {
        m_pfnBlock = &CModule_2Subtract::SkipOutput;
        m_pfnSample = &CModule_2Subtract::TickZero;
    }
    else if (m_OutputPorts.IsStatic(0))
    {
        m_pfnBlock = pfnStatic;
    }
    return true;
}

void CModule_2Subtract::Process(int cCount)
{
    (this->*m_pfnBlock)(cCount);
    m_pIn0 += cCount;
    m_pIn1 += cCount;
}

// A module on a feedback loop takes the loop on one input and, as a rule, a
// signal on the other, so the difference of two inputs is the kernel of most feedback
// runs: called directly it inlines here, saving an indirect call per sample.
void CModule_2Subtract::Tick()
{
    if (m_pfnSample == &CModule_2Subtract::TickSubtractInputs)
        TickSubtractInputs();
    else
        (this->*m_pfnSample)();
}

bool CModule_2Subtract::TicksByBlock() const
{
    return true;
}

// The per-sample kernels of a feedback run as loops over the samples that
// remain once the run's first sample is done; a silent output ticks one by one.
void CModule_2Subtract::TickBlock(int cCount)
{
    const float* pA = m_pIn0;
    const float* pB = m_pIn1;
    const float fConstant = m_fConstant;
    if (m_pfnSample == &CModule_2Subtract::TickSubtractInputs)
        WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] - pB[i] + kfDenormalGuard; });
    else if (m_pfnSample == &CModule_2Subtract::TickInputMinusConstant)
        WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] - fConstant + kfDenormalGuard; });
    else if (m_pfnSample == &CModule_2Subtract::TickConstantMinusInput)
        WriteSamples(m_pOut, cCount, [=](int i) { return fConstant - pB[i] + kfDenormalGuard; });
    else
    {
        CModule::TickBlock(cCount);
        return;
    }
    m_pIn0 += cCount;
    m_pIn1 += cCount;
}

bool CModule_2Subtract::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    m_fConstant = event.fValue;
    return true;
}

void CModule_2Subtract::SkipOutput(int cCount)
{
    m_OutputPorts.Skip(0, cCount);
}

void CModule_2Subtract::FillConstantMinusInput(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, m_fConstant - *m_pIn1);
}

void CModule_2Subtract::FillInputMinusConstant(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, *m_pIn0 - m_fConstant);
}

void CModule_2Subtract::FillDifference(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, *m_pIn0 - *m_pIn1);
}

void CModule_2Subtract::ConstantMinusInput(int cCount)
{
    const float fConstant = m_fConstant;
    const float* pB = m_pIn1;
    WriteSamples(m_pOut, cCount, [=](int i) { return fConstant - pB[i]; });
}

void CModule_2Subtract::InputMinusConstant(int cCount)
{
    const float* pA = m_pIn0;
    const float fConstant = m_fConstant;
    WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] - fConstant; });
}

void CModule_2Subtract::CopyInput0(int cCount)
{
    CopySamples(m_pOut, m_pIn0, cCount);
}

void CModule_2Subtract::SubtractInputs(int cCount)
{
    const float* pA = m_pIn0;
    const float* pB = m_pIn1;
    WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] - pB[i]; });
}

void CModule_2Subtract::TickZero()
{
    *m_pOut++ = 0.0f;
    ++m_pIn0;
    ++m_pIn1;
}

void CModule_2Subtract::TickConstantMinusInput()
{
    *m_pOut++ = m_fConstant - *m_pIn1++ + kfDenormalGuard;
    ++m_pIn0;
}

void CModule_2Subtract::TickInputMinusConstant()
{
    *m_pOut++ = *m_pIn0++ - m_fConstant + kfDenormalGuard;
    ++m_pIn1;
}

void CModule_2Subtract::TickSubtractInputs()
{
    *m_pOut++ = *m_pIn0++ - *m_pIn1++ + kfDenormalGuard;
}

CModule* CreateModule_2Subtract()
{
    return new (std::nothrow) CModule_2Subtract;
}

#include "kab/module/CModule_2Add.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

CModule_2Add::CModule_2Add()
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

CModule_2Add::~CModule_2Add() = default;

bool CModule_2Add::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_2Add::Prepare()
{
    const CInputManager& in = m_InputPorts;
    BlockKernel pfnStatic;
    if (!in.IsConnected(1))
    {
        SetOutputFlags(m_OutputPorts, 0, in.IsZero(0) && IsNearZero(m_fConstant), in.IsStatic(0),
                       in.IsDynamic(0));
        pfnStatic = &CModule_2Add::FillConstantSum;
        m_pfnBlock = &CModule_2Add::AddConstant;
        m_pfnSample = &CModule_2Add::TickAddConstant;
    }
    else
    {
        SetOutputFlags(m_OutputPorts, 0, in.IsZero(0) && in.IsZero(1),
                       in.IsStatic(0) && in.IsStatic(1), in.IsDynamic(0) || in.IsDynamic(1));
        pfnStatic = &CModule_2Add::FillInputSum;
        // Adding silence to a signal is a copy of the signal.
        if (in.IsZero(1))
            m_pfnBlock = &CModule_2Add::CopyInput0;
        else if (in.IsZero(0))
            m_pfnBlock = &CModule_2Add::CopyInput1;
        else
            m_pfnBlock = &CModule_2Add::AddInputs;
        m_pfnSample = &CModule_2Add::TickAddInputs;
    }
    if (m_OutputPorts.IsZero(0))
    {
        m_pfnBlock = &CModule_2Add::SkipOutput;
        m_pfnSample = &CModule_2Add::TickZero;
    }
    else if (m_OutputPorts.IsStatic(0))
    {
        m_pfnBlock = pfnStatic;
    }
    return true;
}

void CModule_2Add::Process(int cCount)
{
    (this->*m_pfnBlock)(cCount);
    m_pIn0 += cCount;
    m_pIn1 += cCount;
}

// A module on a feedback loop takes the loop on one input and, as a rule, a
// signal on the other, so the sum of two inputs is the kernel of most feedback
// runs: called directly it inlines here, saving an indirect call per sample.
void CModule_2Add::Tick()
{
    if (m_pfnSample == &CModule_2Add::TickAddInputs)
        TickAddInputs();
    else
        (this->*m_pfnSample)();
}

bool CModule_2Add::TicksByBlock() const
{
    return true;
}

// The per-sample kernels of a feedback run as loops over the samples that
// remain once the run's first sample is done; a silent output ticks one by one.
void CModule_2Add::TickBlock(int cCount)
{
    const float* pA = m_pIn0;
    const float* pB = m_pIn1;
    const float fConstant = m_fConstant;
    if (m_pfnSample == &CModule_2Add::TickAddInputs)
        WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] + pB[i] + kfDenormalGuard; });
    else if (m_pfnSample == &CModule_2Add::TickAddConstant)
        WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] + fConstant + kfDenormalGuard; });
    else
    {
        CModule::TickBlock(cCount);
        return;
    }
    m_pIn0 += cCount;
    m_pIn1 += cCount;
}

bool CModule_2Add::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    m_fConstant = event.fValue;
    return true;
}

void CModule_2Add::SkipOutput(int cCount)
{
    m_OutputPorts.Skip(0, cCount);
}

void CModule_2Add::FillConstantSum(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, *m_pIn0 + m_fConstant);
}

void CModule_2Add::FillInputSum(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, *m_pIn0 + *m_pIn1);
}

void CModule_2Add::AddConstant(int cCount)
{
    const float* pA = m_pIn0;
    const float fConstant = m_fConstant;
    WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] + fConstant; });
}

void CModule_2Add::CopyInput0(int cCount)
{
    CopySamples(m_pOut, m_pIn0, cCount);
}

void CModule_2Add::CopyInput1(int cCount)
{
    CopySamples(m_pOut, m_pIn1, cCount);
}

void CModule_2Add::AddInputs(int cCount)
{
    const float* pA = m_pIn0;
    const float* pB = m_pIn1;
    WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] + pB[i]; });
}

void CModule_2Add::TickZero()
{
    *m_pOut++ = 0.0f;
    ++m_pIn0;
    ++m_pIn1;
}

void CModule_2Add::TickAddConstant()
{
    *m_pOut++ = *m_pIn0++ + m_fConstant + kfDenormalGuard;
    ++m_pIn1;
}

void CModule_2Add::TickAddInputs()
{
    *m_pOut++ = *m_pIn0++ + *m_pIn1++ + kfDenormalGuard;
}

CModule* CreateModule_2Add()
{
    return new (std::nothrow) CModule_2Add;
}

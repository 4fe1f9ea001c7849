#include "kab/module/CModule_2Divide.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

// A divisor that is not a number divides and gives not-a-number.
static float GuardedQuotient(float fNumerator, float fDivisor)
{
    return IsNearZero(fDivisor) ? 0.0f : fNumerator / fDivisor;
}

// The feedback-run sample: the guarded 0 stays exact, a quotient gets the
// denormal guard.
static float GuardedTickQuotient(float fNumerator, float fDivisor)
{
    return IsNearZero(fDivisor) ? 0.0f : fNumerator / fDivisor + kfDenormalGuard;
}

CModule_2Divide::CModule_2Divide()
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

CModule_2Divide::~CModule_2Divide() = default;

bool CModule_2Divide::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_2Divide::Prepare()
{
    const CInputManager& in = m_InputPorts;
    BlockKernel pfnStatic;
    if (!in.IsConnected(0))
    {
        SetOutputFlags(m_OutputPorts, 0, in.IsZero(1), in.IsStatic(1), in.IsDynamic(1));
        pfnStatic = &CModule_2Divide::FillConstantOverInput;
        m_pfnBlock = &CModule_2Divide::ConstantOverInput;
        m_pfnSample = &CModule_2Divide::TickConstantOverInput;
    }
    else if (!in.IsConnected(1))
    {
        SetOutputFlags(m_OutputPorts, 0, IsNearZero(m_fConstant) || in.IsZero(0), in.IsStatic(0),
                       in.IsDynamic(0));
        pfnStatic = &CModule_2Divide::FillInputOverConstant;
        m_pfnBlock = &CModule_2Divide::InputOverConstant;
        m_pfnSample = &CModule_2Divide::TickInputOverConstant;
    }
    else
    {
        SetOutputFlags(m_OutputPorts, 0, in.IsZero(0) || in.IsZero(1),
                       in.IsStatic(0) && in.IsStatic(1), in.IsDynamic(0) || in.IsDynamic(1));
        pfnStatic = &CModule_2Divide::FillQuotient;
        m_pfnBlock = &CModule_2Divide::DivideInputs;
        m_pfnSample = &CModule_2Divide::TickDivideInputs;
    }
    if (m_OutputPorts.IsZero(0))
    {
        m_pfnBlock = &CModule_2Divide::SkipOutput;
        m_pfnSample = &CModule_2Divide::TickZero;
    }
    else if (m_OutputPorts.IsStatic(0))
    {
        m_pfnBlock = pfnStatic;
    }
    return true;
}

void CModule_2Divide::Process(int cCount)
{
    (this->*m_pfnBlock)(cCount);
    m_pIn0 += cCount;
    m_pIn1 += cCount;
}

void CModule_2Divide::Tick()
{
    (this->*m_pfnSample)();
}

bool CModule_2Divide::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    m_fConstant = event.fValue;
    return true;
}

void CModule_2Divide::SkipOutput(int cCount)
{
    m_OutputPorts.Skip(0, cCount);
}

void CModule_2Divide::FillConstantOverInput(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, GuardedQuotient(m_fConstant, *m_pIn1));
}

void CModule_2Divide::FillInputOverConstant(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, GuardedQuotient(*m_pIn0, m_fConstant));
}

void CModule_2Divide::FillQuotient(int cCount)
{
    m_OutputPorts.FillStatic(0, cCount, GuardedQuotient(*m_pIn0, *m_pIn1));
}

void CModule_2Divide::ConstantOverInput(int cCount)
{
    const float fConstant = m_fConstant;
    const float* pB = m_pIn1;
    WriteSamples(m_pOut, cCount, [=](int i) { return GuardedQuotient(fConstant, pB[i]); });
}

// The constant divisor is not near zero here: that output is flagged zero.
void CModule_2Divide::InputOverConstant(int cCount)
{
    const float* pA = m_pIn0;
    const float fConstant = m_fConstant;
    WriteSamples(m_pOut, cCount, [=](int i) { return pA[i] / fConstant; });
}

void CModule_2Divide::DivideInputs(int cCount)
{
    const float* pA = m_pIn0;
    const float* pB = m_pIn1;
    WriteSamples(m_pOut, cCount, [=](int i) { return GuardedQuotient(pA[i], pB[i]); });
}

void CModule_2Divide::TickZero()
{
    *m_pOut++ = 0.0f;
    ++m_pIn0;
    ++m_pIn1;
}

void CModule_2Divide::TickConstantOverInput()
{
    *m_pOut++ = GuardedTickQuotient(m_fConstant, *m_pIn1++);
    ++m_pIn0;
}

void CModule_2Divide::TickInputOverConstant()
{
    *m_pOut++ = GuardedTickQuotient(*m_pIn0++, m_fConstant);
    ++m_pIn1;
}

void CModule_2Divide::TickDivideInputs()
{
    *m_pOut++ = GuardedTickQuotient(*m_pIn0++, *m_pIn1++);
}

CModule* CreateModule_2Divide()
{
    return new (std::nothrow) CModule_2Divide;
}

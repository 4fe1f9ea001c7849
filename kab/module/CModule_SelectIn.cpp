/*
 * Routes one of two sources to a single output: input 0 while the selector is below 0.5, else
 * input 1, or the event-set constant while input 1 is unconnected. Init binds the three input
 * cursors and the output cursor, Prepare derives the output flags from the inputs' flags, and
 * Process then picks a skip, a constant fill or the per-sample path in Select before advancing the
 * input cursors by the sub-block.
 */
#include "kab/module/CModule_SelectIn.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

// Not-a-number selects input 1.
static bool SelectsInput0(float fSelector)
{
    return fSelector < 0.5f;
}

CModule_SelectIn::CModule_SelectIn()
    : m_pIn0(nullptr), m_pIn1(nullptr), m_pSelector(nullptr), m_pOut(nullptr), m_fConstant(0.0f)
{
    m_bStablePreparation = true;
    m_cInputs = 3;
    m_cOutputs = 1;
}

CModule_SelectIn::~CModule_SelectIn() = default;

bool CModule_SelectIn::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_InputPorts.BindInput(2, &m_pSelector);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_SelectIn::Prepare()
{
    const CInputManager& in = m_InputPorts;
    // The second source is silent when its connected input is flagged zero or, when unconnected,
    // when the constant is near zero; the output is flagged zero only when both sources are
    // silent, whatever the selector, and static only when all three inputs are.
    const bool bSecondSilent = in.IsConnected(1) ? in.IsZero(1) : IsNearZero(m_fConstant);
    SetOutputFlags(m_OutputPorts, 0, in.IsZero(0) && bSecondSilent,
                   in.IsStatic(0) && in.IsStatic(1) && in.IsStatic(2), in.IsDynamic(0));
    return true;
}

void CModule_SelectIn::Process(int cCount)
{
    // With a static output every input is constant for the sub-block, so the first selector and
    // source samples stand for all of them.
    if (m_OutputPorts.IsZero(0))
        m_OutputPorts.Skip(0, cCount);
    else if (m_OutputPorts.IsStatic(0))
        FillConstant(m_OutputPorts, 0, m_pOut, cCount,
                     SelectsInput0(*m_pSelector)
                         ? *m_pIn0
                         : (m_InputPorts.IsConnected(1) ? *m_pIn1 : m_fConstant));
    else
        Select(cCount);
    // The input cursors move on in every branch, the skip included, so they stay in step with the
    // sub-block.
    m_pIn0 += cCount;
    m_pIn1 += cCount;
    m_pSelector += cCount;
}

bool CModule_SelectIn::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    m_fConstant = event.fValue;
    return true;
}

// A constant selector picks one source for the whole sub-block; a changing one
// picks per sample.
void CModule_SelectIn::Select(int cCount)
{
    const bool bConnected1 = m_InputPorts.IsConnected(1);
    const float* pA = m_pIn0;
    const float* pB = m_pIn1;
    // Copied into locals so the lambdas below, capturing by copy, read these values rather than
    // members.
    const float fConstant = m_fConstant;
    if (m_InputPorts.IsStatic(2))
    {
        // A static selector is read only at its first sample; for example 0.7 copies input 1 for
        // the whole sub-block.
        if (SelectsInput0(*m_pSelector))
            CopySamples(m_pOut, pA, cCount);
        else if (bConnected1)
            CopySamples(m_pOut, pB, cCount);
        else
            WriteSamples(m_pOut, cCount, [=](int) { return fConstant; });
        return;
    }
    const float* pSelector = m_pSelector;
    if (bConnected1)
        WriteSamples(m_pOut, cCount,
                     [=](int i) { return SelectsInput0(pSelector[i]) ? pA[i] : pB[i]; });
    else
        WriteSamples(m_pOut, cCount,
                     [=](int i) { return SelectsInput0(pSelector[i]) ? pA[i] : fConstant; });
}

CModule* CreateModule_SelectIn()
{
    return new (std::nothrow) CModule_SelectIn;
}

/*
 * Remixes a stereo pair through mid and side: mid is (L + R)·g and side is w·g·(R − L), with w the
 * width input plus an event-set offset and g from WidthScale; the left output is mid − side and
 * the right mid + side. Prepare flags both outputs zero only when both signal inputs are, and
 * Process then skips, uses scales computed once for a static width, or recomputes them per sample.
 */
#include "kab/module/CModule_WidenStereo.h"

#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

// 1 ÷ max (w + 1, 2); 1/2 when w + 1 is not a number.
static float WidthScale(float w)
{
    const float fSpan = w + 1.0f;
    // Example: w = 3 gives 1/4; w = 0.5 gives 1/2, since 1.5 is below 2.
    return 1.0f / (fSpan > 2.0f ? fSpan : 2.0f);
}

CModule_WidenStereo::CModule_WidenStereo()
    : m_pLeftIn(nullptr),
      m_pRightIn(nullptr),
      m_pWidth(nullptr),
      m_pLeftOut(nullptr),
      m_pRightOut(nullptr),
      m_fWidth(0.0f)
{
    m_bStablePreparation = true;
    m_cInputs = 3;
    m_cOutputs = 2;
}

CModule_WidenStereo::~CModule_WidenStereo() = default;

bool CModule_WidenStereo::Init()
{
    m_InputPorts.BindInput(0, &m_pLeftIn);
    m_InputPorts.BindInput(1, &m_pRightIn);
    m_InputPorts.BindInput(2, &m_pWidth);
    m_OutputPorts.BindOutput(0, &m_pLeftOut);
    m_OutputPorts.BindOutput(1, &m_pRightOut);
    return true;
}

// The outputs are never flagged static.
bool CModule_WidenStereo::Prepare()
{
    const CInputManager& in = m_InputPorts;
    for (int k = 0; k < 2; ++k)
        SetOutputFlags(m_OutputPorts, k, in.IsZero(0) && in.IsZero(1), false,
                       in.IsDynamic(0) || in.IsDynamic(1));
    return true;
}

// A constant width computes its two scales once for the sub-block.
void CModule_WidenStereo::Process(int cCount)
{
    const float* pL = m_pLeftIn;
    const float* pR = m_pRightIn;
    float* pLeft = m_pLeftOut;
    float* pRight = m_pRightOut;
    if (m_OutputPorts.IsZero(0))
    {
        m_OutputPorts.Skip(0, cCount);
        m_OutputPorts.Skip(1, cCount);
    }
    else if (m_InputPorts.IsStatic(2))
    {
        const float w = *m_pWidth + m_fWidth;
        const float g = WidthScale(w);
        const float fSideScale = w * g;
        for (int i = 0; i < cCount; ++i)
        {
            const float fMid = (pL[i] + pR[i]) * g;
            const float fSide = fSideScale * (pR[i] - pL[i]);
            // With w = 1 and g = 1/2, mid − side is (L + R)/2 − (R − L)/2 = L and mid + side is R.
            pLeft[i] = fMid - fSide;
            pRight[i] = fMid + fSide;
        }
        m_pLeftOut += cCount;
        m_pRightOut += cCount;
    }
    else
    {
        for (int i = 0; i < cCount; ++i)
        {
            const float w = m_pWidth[i] + m_fWidth;
            const float g = WidthScale(w);
            const float fMid = (pL[i] + pR[i]) * g;
            const float fSide = w * g * (pR[i] - pL[i]);
            pLeft[i] = fMid - fSide;
            pRight[i] = fMid + fSide;
        }
        m_pLeftOut += cCount;
        m_pRightOut += cCount;
    }
    // The input cursors advance in every branch, the skip included, while the output cursors are
    // moved above only where samples were written.
    m_pLeftIn += cCount;
    m_pRightIn += cCount;
    m_pWidth += cCount;
}

bool CModule_WidenStereo::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    m_fWidth = event.fValue;
    return true;
}

CModule* CreateModule_WidenStereo()
{
    return new (std::nothrow) CModule_WidenStereo;
}

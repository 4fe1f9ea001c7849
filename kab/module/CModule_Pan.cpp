#include "kab/module/CModule_Pan.h"

#include <cmath>
#include <new>

#include "kab/flow/CEvent.h"
#include "kab/module/SampleLoops.h"

// Closer than this the smoothed position counts as arrived at a constant
// target.
static constexpr float kfSettled = 4e-5f;

static float LeftGain(float q)
{
    return 1.0f - q * q;
}

static float RightGain(float q)
{
    return 1.0f - (1.0f - q) * (1.0f - q);
}

CModule_Pan::CModule_Pan()
    : m_pSignal(nullptr),
      m_pPositionIn(nullptr),
      m_pLeft(nullptr),
      m_pRight(nullptr),
      m_fBias(0.5f),
      m_fPosition(0.0f),
      m_fSmoothing(0.005f),
      m_bSettled(false)
{
    m_cInputs = 2;
    m_cOutputs = 2;
}

CModule_Pan::~CModule_Pan() = default;

bool CModule_Pan::Init()
{
    m_InputPorts.BindInput(0, &m_pSignal);
    m_InputPorts.BindInput(1, &m_pPositionIn);
    m_OutputPorts.BindOutput(0, &m_pLeft);
    m_OutputPorts.BindOutput(1, &m_pRight);
    return true;
}

// The outputs are never flagged static: the position may still be moving.
bool CModule_Pan::Prepare()
{
    m_bSettled = false;
    const CInputManager& in = m_InputPorts;
    for (int k = 0; k < 2; ++k)
        SetOutputFlags(m_OutputPorts, k, in.IsZero(0), false,
                       (in.IsDynamic(0) || in.IsDynamic(1)) && !in.IsZero(0));
    return true;
}

// While the signal is silent the smoothed position does not move.
void CModule_Pan::Process(int cCount)
{
    if (m_OutputPorts.IsZero(0))
    {
        m_OutputPorts.Skip(0, cCount);
        m_OutputPorts.Skip(1, cCount);
    }
    else if (m_InputPorts.IsStatic(1))
    {
        PanToFixedTarget(cCount);
    }
    else
    {
        PanFollowing(cCount);
    }
    m_pSignal += cCount;
    m_pPositionIn += cCount;
}

bool CModule_Pan::HandleEvent(const CEvent& event)
{
    if (event.etType != et_setValue)
        return false;
    m_fBias = event.fValue;
    return true;
}

// One-pole step toward the target, with the denormal guard of a recursion.
void CModule_Pan::Step(float fTarget)
{
    m_fPosition = m_fPosition + (fTarget - m_fPosition) * m_fSmoothing + kfDenormalGuard;
}

void CModule_Pan::PanFollowing(int cCount)
{
    for (int i = 0; i < cCount; ++i)
    {
        Step(Clamp01(m_pPositionIn[i] + m_fBias));
        const float x = m_pSignal[i];
        const float q = m_fPosition;
        m_pLeft[i] = x * LeftGain(q);
        m_pRight[i] = x * RightGain(q);
    }
    m_pLeft += cCount;
    m_pRight += cCount;
}

// Once the smoothed position is within reach of the constant target, the rest
// of the sub-block uses the target's own gains and the position stops moving.
void CModule_Pan::PanToFixedTarget(int cCount)
{
    const float fTarget = Clamp01(*m_pPositionIn + m_fBias);
    const float fTargetLeft = LeftGain(fTarget);
    const float fTargetRight = RightGain(fTarget);
    int i = 0;
    for (; i < cCount && !m_bSettled; ++i)
    {
        Step(fTarget);
        m_bSettled = std::fabs(m_fPosition - fTarget) <= kfSettled;
        const float x = m_pSignal[i];
        const float q = m_fPosition;
        m_pLeft[i] = x * (m_bSettled ? fTargetLeft : LeftGain(q));
        m_pRight[i] = x * (m_bSettled ? fTargetRight : RightGain(q));
    }
    for (; i < cCount; ++i)
    {
        m_pLeft[i] = m_pSignal[i] * fTargetLeft;
        m_pRight[i] = m_pSignal[i] * fTargetRight;
    }
    m_pLeft += cCount;
    m_pRight += cCount;
}

CModule* CreateModule_Pan()
{
    return new (std::nothrow) CModule_Pan;
}

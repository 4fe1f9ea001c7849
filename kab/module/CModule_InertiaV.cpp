#include "kab/module/CModule_InertiaV.h"

#include <cmath>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"

CModule_InertiaV::CModule_InertiaV()
    : m_fRiseTime(1.0f),
      m_fFallTime(1.0f),
      m_fTarget(0.0f),
      m_iTimeMode(0),
      m_fDistance(0.0f),
      m_fStep(0.0f),
      m_iState(gs_idle),
      m_fValue(0.0f),
      m_pOut(nullptr),
      m_bJumpPending(true),
      m_bJumpOnActivate(true)
{
    m_cOutputs = 1;
}

CModule_InertiaV::~CModule_InertiaV() = default;

bool CModule_InertiaV::Init()
{
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

void CModule_InertiaV::Restart()
{
    if (m_fTarget > m_fValue)
        m_iState = gs_rising;
    else if (m_fTarget < m_fValue)
        m_iState = gs_falling;
    else
        m_iState = gs_idle;
    m_fDistance = m_fTarget - m_fValue;
}

// The step comes from the distance stored at the last restart, so a new rate
// or sample rate changes the speed without moving the start point.
bool CModule_InertiaV::Prepare()
{
    m_bJumpPending = false;
    // An idle glide takes no step until an event restarts it, which comes
    // before the next preparation: the step, with its divisions, waits for
    // that, and the preparation is kept until then (or until the module or
    // its chain is enabled).
    m_bStablePreparation = m_iState == gs_idle;
    if (m_iState == gs_idle)
    {
        m_OutputPorts.SetStatic(0);
        if (std::fabs(m_fValue) <= 1e-6f)
            m_OutputPorts.SetZero(0);
        return true;
    }
    m_OutputPorts.SetDynamic(0);
    const float fRate = m_fTarget > m_fValue ? m_fRiseTime : m_fFallTime;
    // A time of (almost) 0, a negative time or one that is not a number moves
    // the whole distance in one sample: a glide never runs away from its
    // target.
    if (!(fRate > 1e-6f))
        m_fStep = m_fDistance;
    else if (m_iTimeMode == 0)
        m_fStep = m_fDistance / (fRate * m_pStream->GetSampleRate() / 1000.0f);
    else if (m_fDistance != 0.0f)
        // Other modes: the glide lasts rate x distance^2 ms.
        m_fStep = 1.0f / (fRate * m_fDistance / 1000.0f) / m_pStream->GetSampleRate();
    else
        m_fStep = 0.0f;
    return true;
}

void CModule_InertiaV::Process(int cCount)
{
    if (m_OutputPorts.IsZero(0))
    {
        m_OutputPorts.Skip(0, cCount);
        return;
    }
    if (m_OutputPorts.IsStatic(0))
    {
        m_OutputPorts.FillStatic(0, cCount, m_fValue);
        return;
    }
    // The first sample of a glide still shows the old value.
    for (int i = 0; i < cCount; ++i)
    {
        *m_pOut++ = m_fValue;
        if (m_iState == gs_idle)
            continue;
        m_fValue += m_fStep;
        if ((m_iState == gs_rising && m_fValue >= m_fTarget) ||
            (m_iState == gs_falling && m_fValue <= m_fTarget))
        {
            m_fValue = m_fTarget;
            m_iState = gs_idle;
            m_fStep = 0.0f;
        }
    }
}

bool CModule_InertiaV::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setValue:
        // A target that is not a finite number is ignored, as the slew
        // limiter ignores one: a glide from or to infinity never ends.
        if (!std::isfinite(event.fValue))
            return true;
        if (m_pStream->GetJump() || m_bJumpPending)
        {
            m_iState = gs_idle;
            m_fValue = event.fValue;
            m_fTarget = event.fValue;
            return true;
        }
        m_fTarget = event.fValue;
        Restart();
        return true;
    case et_setSlewUpTime:
        m_fRiseTime = event.fValue;
        Restart();
        return true;
    case et_setSlewDownTime:
        m_fFallTime = event.fValue;
        Restart();
        return true;
    case et_setInertiaMode:
        m_iTimeMode = event.iValue;
        Restart();
        return true;
    case et_setJumpOnActivate:
        m_bJumpOnActivate = event.iValue != 0;
        return true;
    default:
        return false;
    }
}

void CModule_InertiaV::ActivityChanged(int iReason)
{
    if ((iReason != ar_marked && iReason != ar_chainEnabled) || !m_bJumpOnActivate)
        return;
    m_iState = gs_idle;
    m_fDistance = 0.0f;
    m_fValue = m_fTarget;
    m_bJumpPending = true;
    PrepareAgain();
}

CModule* CreateModule_InertiaV()
{
    return new (std::nothrow) CModule_InertiaV;
}

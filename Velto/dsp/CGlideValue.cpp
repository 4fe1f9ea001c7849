/*
 * Holds the glide's settings; the acceleration is recomputed as rate over sample rate whenever
 * either changes, so the two setters may be called in any order.
 */
#include "Velto/dsp/CGlideValue.h"

CGlideValue::CGlideValue()
    : m_fValue(0.0f),
      m_fTarget(0.0f),
      m_fVelocity(0.0f),
      m_fAcceleration(0.0f),
      m_fRate(0.0f),
      m_fSampleRate(44100.0f),
      m_bHasTarget(false)
{
}

void CGlideValue::SetTarget(float fTarget)
{
    m_fTarget = fTarget;
    if (!m_bHasTarget)
    {
        m_fValue = fTarget;
        m_bHasTarget = true;
    }
}

void CGlideValue::SetRate(float fRate)
{
    m_fRate = fRate;
    m_fAcceleration = m_fRate / m_fSampleRate;
}

void CGlideValue::SetSampleRate(float fSampleRate)
{
    m_fSampleRate = fSampleRate;
    m_fAcceleration = m_fRate / m_fSampleRate;
}

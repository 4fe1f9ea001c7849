#pragma once

// A value that moves toward its target with constant acceleration, like a mass
// pulled toward it, and stops dead when it reaches or passes it.
class CGlideValue
{
public:
    CGlideValue();

    // The very first target is also taken as the value at once.
    void SetTarget(float fTarget);
    // Acceleration per sample squared = rate / sample rate.
    void SetRate(float fRate);
    void SetSampleRate(float fSampleRate);

    // Inline: a module steps it for every sample of a glide.
    float Next();

    // Whether Next would leave everything as it is: the target is neither
    // above nor below the value.
    bool IsHolding() const { return !(m_fTarget > m_fValue) && !(m_fTarget < m_fValue); }

    float GetValue() const { return m_fValue; }
    float GetTarget() const { return m_fTarget; }
    float GetVelocity() const { return m_fVelocity; }
    float GetAcceleration() const { return m_fAcceleration; }
    float GetRate() const { return m_fRate; }
    float GetSampleRate() const { return m_fSampleRate; }

private:
    float m_fValue;
    float m_fTarget;
    float m_fVelocity;
    float m_fAcceleration;
    float m_fRate;
    float m_fSampleRate;
    bool m_bHasTarget;
};

// The velocity is kept when the target moves to the other side, so the value
// first slows down and then turns.
inline float CGlideValue::Next()
{
    if (m_fTarget > m_fValue)
    {
        m_fValue += m_fVelocity;
        if (m_fValue >= m_fTarget)
        {
            m_fValue = m_fTarget;
            m_fVelocity = 0.0f;
        }
        else
            m_fVelocity += m_fAcceleration;
    }
    else if (m_fTarget < m_fValue)
    {
        m_fValue += m_fVelocity;
        if (m_fValue <= m_fTarget)
        {
            m_fValue = m_fTarget;
            m_fVelocity = 0.0f;
        }
        else
            m_fVelocity -= m_fAcceleration;
    }
    return m_fValue;
}

#pragma once

// An exponential approach to a target: every sample covers a fixed fraction
// of the remaining distance, so that after the stage time about e^-5 (0.7 %)
// of it is left; a time of 0 jumps in one sample.
struct CRamp
{
    float m_fSampleRate = 44100.0f;
    float m_fValue = 0.0f;
    // Square root of the level, which the ADSR's attack ramps.
    float m_fRoot = 0.0f;
    float m_fTarget = 1.0f;
    float m_fCoefficient = 0.0f;
    // Stage time in ms.
    float m_fTime = 0.0f;

    void SetSampleRate(float fRate) { m_fSampleRate = fRate; }
    void SetValue(float fValue)
    {
        m_fValue = fValue;
        UpdateCoefficient();
    }
    void SetTarget(float fTarget, float fTime)
    {
        m_fTarget = fTarget;
        m_fTime = fTime;
        UpdateCoefficient();
    }
    // Moves x one sample toward the target.
    float Step(float x) const { return x + (m_fTarget - x) * m_fCoefficient; }

private:
    // Without a sample rate a stage lasts no sample, and the jump keeps the
    // coefficient finite.
    void UpdateCoefficient()
    {
        m_fCoefficient = m_fTime > 0.0f && m_fSampleRate > 0.0f
                             ? 5000.0f / m_fTime / m_fSampleRate
                             : 1.0f;
    }
};

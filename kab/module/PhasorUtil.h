#pragma once

#include <cmath>

// Arithmetic shared by the phasor modules.

// The last-used control value before any was used: far from every real one,
// so the first sub-block always computes.
constexpr float kfNoControlValue = -100.0f;

// A control input counts as changed when it moves by more than 4e-5, or when
// either value is not a number.
inline bool ControlChanged(float fLast, float fValue)
{
    return !(std::fabs(fLast - fValue) <= 4e-5f);
}

// Seconds per sample; 0 while the stream has no rate, so nothing moves.
inline float SamplePeriod(float fSampleRate)
{
    return fSampleRate > 0.0f && std::isfinite(fSampleRate) ? 1.0f / fSampleRate : 0.0f;
}

// A phase increment held to at most half a cycle per sample; one that is not
// a number (an infinite frequency with no sample rate) stands still.
inline float LimitIncrement(float fIncrement)
{
    if (fIncrement < 0.5f)
        return fIncrement;
    return std::isnan(fIncrement) ? 0.0f : 0.5f;
}

inline void AdvancePhase(float& fPhase, float fIncrement)
{
    fPhase += fIncrement;
    if (fPhase >= 1.0f)
        fPhase -= 1.0f;
}

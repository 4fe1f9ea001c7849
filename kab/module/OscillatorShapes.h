#pragma once

#include <cmath>

// Waveforms of a phase x in [0, 1), shared by the phase-driven oscillators.
// The saw and the triangle bend within one increment i of their corners with a
// quadratic, so that the discontinuity is spread over a sample and the two
// sides meet; with no increment there is nothing to bend.

inline float SawShape(float x, float i)
{
    float s = 2.0f * x - 1.0f;
    if (!(i > 0.0f))
        return s;
    const float e = 1.0f - 2.0f * i;
    if (s > e)
    {
        const float d = (e - s) / (2.0f * i);
        s += d * std::fabs(d);
    }
    else if (s < -e)
    {
        const float d = (-e - s) / (2.0f * i);
        s += d * std::fabs(d);
    }
    return s;
}

// 0 at phase 0, +1 at 0.25, -1 at 0.75.
inline float TriangleShape(float x, float i)
{
    float t;
    if (x < 0.25f)
        t = 4.0f * x;
    else if (x < 0.75f)
        t = 1.0f - 4.0f * (x - 0.25f);
    else
        t = 4.0f * (x - 0.75f) - 1.0f;
    if (!(i > 0.0f))
        return t;
    const float e = 1.0f - 4.0f * i;
    const float w = 8.0f * i;
    if (t > e)
    {
        const float d = (e - t) / w;
        t += d * std::fabs(d) * w;
    }
    else if (t < -e)
    {
        const float d = (-e - t) / w;
        t += d * std::fabs(d) * w;
    }
    return t;
}

// The difference of two saws a width apart: levels -2 width and 2 - 2 width.
inline float PulseShape(float x, float i, float fWidth)
{
    float x2 = x + fWidth;
    x2 = x2 >= 0.0f ? x2 - std::trunc(x2) : x2 - std::trunc(x2) + 1.0f;
    return SawShape(x, i) - SawShape(x2, i);
}

// A polynomial that follows sin(2 pi x) within 2e-5 over [0, 1).
inline float SineShape(float x)
{
    float a = x + 0.5f;
    // Whole cycles at once: subtracting 1 at a time never ends for a huge or
    // infinite phase.
    if (a > 1.0f)
        a -= std::ceil(a - 1.0f);
    const float b = std::fabs(a - 0.5f);
    return (b - 0.5f) * (b - 0.924933f) * (b + 0.424933f) * ((b + 1.05802f) * b + 0.436501f) *
           (b * (b - 2.05802f) + 1.21551f) * 60.2522f * (a - 0.5f);
}

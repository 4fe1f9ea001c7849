/*
 * Moves a limiter's current value a bounded step towards each target, or sets it outright, and
 * ignores any target or value that is not finite.
 */
#include "kab/module/SlewLimiter.h"

#include <algorithm>
#include <cmath>

float SlewTowards(SlewLimiter& limiter, float fTarget)
{
    if (!std::isfinite(fTarget))
        return limiter.fCurrent;
    const float fDistance = fTarget - limiter.fCurrent;
    const float fMaxStep = limiter.fMaxStep;
    const float fAbsDistance = std::fabs(fDistance);
    const float fRatio = fAbsDistance > 0.0f ? fMaxStep / fAbsDistance : 1.0f;
    // With m 0.0085 and current 0, a target of 0.5 gives ratio 0.017, so the step is 0.0085; a
    // target of 2 gives ratio 0.00425, which is at most m, so the step is m x 2 = 0.017.
    const float fFactor = fRatio <= fMaxStep ? fMaxStep : std::min(fRatio, 1.0f);
    // The 1e-8 keeps the recursion away from sub-normal numbers.
    limiter.fCurrent = limiter.fCurrent + fFactor * fDistance + 1e-8f;
    return limiter.fCurrent;
}

void SlewJump(SlewLimiter& limiter, float fValue)
{
    if (std::isfinite(fValue))
        limiter.fCurrent = fValue;
}

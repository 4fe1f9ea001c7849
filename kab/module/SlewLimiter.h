#pragma once

// Moves a filter's cutoff pitch towards its input in limited steps. Both filter
// modules hold one; the maximum step is 0.0085 for every instance.
struct SlewLimiter
{
    float fCurrent = 0.0f;
    float fMaxStep = 0.0085f;
};

// One step towards the target, and the new current value: by the maximum step m
// while the target is less than 1 but more than m away, by m x distance when it
// is 1 or more away, onto the target when it is within m. A target that is not
// finite is ignored, so the limiter never holds a value that no later target
// could pull back.
float SlewTowards(SlewLimiter& limiter, float fTarget);

// Sets the current value outright (where a filter takes its cutoff unslewed);
// a value that is not finite is ignored.
void SlewJump(SlewLimiter& limiter, float fValue);

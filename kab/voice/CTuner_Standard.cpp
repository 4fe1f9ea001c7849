/*
 * Both convert through FastPowerOfTwo; the ratio spans 64p/12 octaves, so pitch 0 gives a ratio of
 * 1.
 */
#include "kab/voice/CTuner_Standard.h"

float CTuner_Standard::PitchToFrequency(float fPitch)
{
    // (64 p + 7) / 12 octaves above 440 Hz.
    return FastPowerOfTwo(fPitch * 5.3333335f + 0.5833333f) * 440.0f;
}

float CTuner_Standard::PitchToRatio(float fPitch)
{
    return FastPowerOfTwo(((fPitch + 1.0f) * 64.0f - 64.0f) / 12.0f);
}

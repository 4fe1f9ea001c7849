#pragma once

// Maps the engine's pitch unit to a frequency or a playback ratio. A pitch of
// 1.0 spans 64 semitones; pitch 0 is 7 semitones above A 440 Hz.
class CTuner
{
public:
    virtual ~CTuner() = default;
    virtual float PitchToFrequency(float fPitch) = 0;
    virtual float PitchToRatio(float fPitch) = 0;
};

// Type 0 a CTuner_Standard, null for any other type. The caller owns it.
CTuner* CreateTuner(int iType);

// 2^x from a bit trick and a cubic for the fraction; relative error at most
// about 1.5e-4. The exponent is held to [-126, 127] so the result stays a
// normal float.
float FastPowerOfTwo(float x);

// Value utilities shared by the parameter manager, the widgets, the process
// base and the product (curves, step conversion, bounded text copy,
// decibels).
#pragma once

// The curve of a parameter value, stored as a 32-bit int; any other number
// behaves like st_null.
enum ScaleType : int
{
    st_null = 0,
    st_linear = 1,
    st_squared = 2,
    st_squareroot = 3,
    st_cubed = 4,
    st_cuberoot = 5,
    st_enum = 6,
    st_logarithm = 7,
    st_described = 8
};

// Float to int truncated toward zero, saturated at the int range; NaN gives 0.
int TruncateToInt(float fValue);

// min + int((max - min + 1) * v), the product in float; never above max nor below min.
int NormalisedToStep(float fValue, int iMin, int iMax);

// (step - min) / (max - min) in float; 0 for an empty range.
float StepToNormalised(int iStep, int iMin, int iMax);

// Copies at most size - 1 characters and always terminates; returns the
// terminator written, or null when nothing could be written.
char* SafeStringCopy(char* szDestination, const char* szSource, int cbSize);

// 10^(dB/20) computed in double; exactly 0 at or below -60 dB.
float DecibelsToGain(float fDecibels);

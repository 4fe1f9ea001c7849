#pragma once

#include <cstdint>

// The host's tempo and transport as the stream hands them to modules.
struct Transport
{
    int32_t iNumerator;
    int32_t iDenominator;
    // Beats per minute, never 0 or below.
    float fTempo;
    // Quarter notes.
    double dPosition;
    bool bPlaying;
    bool bRecording;
};

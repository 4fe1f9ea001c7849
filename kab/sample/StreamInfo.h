#pragma once

#include <cstdint>

// Describes one recorded sample stream; the sample pool copies it whole.
struct StreamInfo
{
    int32_t iFormat;
    // 0 a file given by path, 1 a built-in resource given by id.
    int32_t iKind;
    int32_t cSamples;
    int32_t nChannel;
    // Zero-terminated path for kind 0; for kind 1 the first four bytes hold the
    // resource id.
    char szPath[512];
    float fSampleRate;
};

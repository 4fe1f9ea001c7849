#pragma once

#include "kab/sample/CInterpolator.h"

// Reads the sample at the truncated position.
class CInterpolator_1SampleTruncate : public CInterpolator
{
public:
    float ReadWrapped(float fPosition) override;
    float ReadZeroPadded(float fPosition) override;
};

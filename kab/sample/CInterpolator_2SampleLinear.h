#pragma once

#include "kab/sample/CInterpolator.h"

// Reads between the two samples around the position on a straight line.
class CInterpolator_2SampleLinear : public CInterpolator
{
public:
    float ReadWrapped(float fPosition) override;
    float ReadZeroPadded(float fPosition) override;
};

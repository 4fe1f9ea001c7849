#pragma once

#include "kab/sample/CInterpolator.h"

// Reads through the four samples around the position on a Catmull-Rom (third-order Hermite) curve.
class CInterpolator_4SampleCubic : public CInterpolator
{
public:
    float ReadWrapped(float fPosition) override;
    float ReadZeroPadded(float fPosition) override;
};

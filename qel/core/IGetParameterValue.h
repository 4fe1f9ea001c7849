// Read access to parameter values for the editor and its widgets.
#pragma once

class IGetParameterValue
{
public:
    virtual ~IGetParameterValue() = default;
    // The normalised value of an exposed parameter; 0 for any other index.
    virtual float GetParameterValue(int iIndex) = 0;
    // Copies an internal parameter's block when cbData equals its size.
    virtual bool GetInternalParameterValue(int iIndex, int cbData, void* pData) = 0;
};

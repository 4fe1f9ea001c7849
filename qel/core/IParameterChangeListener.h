// Receives every change of an exposed parameter, with the parameter
// manager's lock held.
#pragma once

class IParameterChangeListener
{
public:
    virtual ~IParameterChangeListener() = default;
    virtual void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue, float fNormalisedValue) = 0;
};

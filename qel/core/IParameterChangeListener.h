// Receives every change of an exposed parameter, with the parameter
// manager's lock held.
#pragma once

// One change as the listener receives it.
struct ChangedParameter
{
    int iIndex = 0;
    float fPlainValue = 0.0f;
    float fNormalisedValue = 0.0f;
};

class IParameterChangeListener
{
public:
    virtual ~IParameterChangeListener() = default;
    virtual void ParameterChanged(int iSampleOffset, int iIndex, float fPlainValue, float fNormalisedValue) = 0;
    // The changes of one batch of values (CParameterManager::SetParameterValues)
    // in index order; by default each as ParameterChanged.
    virtual void ParametersChanged(int iSampleOffset, const ChangedParameter* prgChanges, int cChanges)
    {
        for (int i = 0; i < cChanges; ++i)
            ParameterChanged(iSampleOffset, prgChanges[i].iIndex, prgChanges[i].fPlainValue,
                             prgChanges[i].fNormalisedValue);
    }
};

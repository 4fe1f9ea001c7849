// Changes a parameter exactly as host automation does, and tells the host.
#pragma once

class IHostParameterChangeNotifier
{
public:
    virtual ~IHostParameterChangeNotifier() = default;
    virtual void SetParameterNotifyingHost(int iIndex, float fNormalisedValue) = 0;
    // The exposed parameters 0 to cValues - 1 set to their values, with the
    // host told of each in index order; by default one after another.
    virtual void SetParametersNotifyingHost(const float* prgValues, int cValues)
    {
        for (int i = 0; i < cValues; ++i)
            SetParameterNotifyingHost(i, prgValues[i]);
    }
    virtual void BeginParameterChangeGesture(int iIndex) = 0;
    virtual void EndParameterChangeGesture(int iIndex) = 0;
};

// Changes a parameter exactly as host automation does, and tells the host.
#pragma once

class IHostParameterChangeNotifier
{
public:
    virtual ~IHostParameterChangeNotifier() = default;
    virtual void SetParameterNotifyingHost(int iIndex, float fNormalisedValue) = 0;
    virtual void BeginParameterChangeGesture(int iIndex) = 0;
    virtual void EndParameterChangeGesture(int iIndex) = 0;
};

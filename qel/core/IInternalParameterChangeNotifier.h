// Carries a new data block of an internal parameter to the process, the
// editor and, when asked, the parameter manager.
#pragma once

class IInternalParameterChangeNotifier
{
public:
    virtual ~IInternalParameterChangeNotifier() = default;
    virtual void InternalParameterChanged(int iIndex, int cbData, const void* pData, bool bNotifyGUI,
                                          bool bNotifyParameterManager) = 0;
};

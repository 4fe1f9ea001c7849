// What the plug-in core is to the parameter manager and the program store, for
// the rigs that wire a product without the core: the manager tells this object
// of every change and asks it for value texts, and the store sets parameters
// through it as host automation does. A rig gives the product's side: what a
// change does and the texts of stepped values.
#pragma once

#include "qel/core/IHostParameterChangeNotifier.h"
#include "qel/core/IInternalParameterChangeNotifier.h"
#include "qel/core/IParameterChangeListener.h"
#include "qel/core/IParameterValueDescriber.h"
#include "qel/core/IProgramUpgrader.h"
#include "qel/core/IStateChangeNotifier.h"
#include "qel/log/CPendingMessage.h"
#include "qel/state/CParameterManager.h"
#include "qel/state/CProgramManager.h"

class CCoreWiring : public IParameterChangeListener,
                    public IParameterValueDescriber,
                    public IHostParameterChangeNotifier,
                    public IInternalParameterChangeNotifier,
                    public IStateChangeNotifier
{
public:
    CCoreWiring()
    {
        m_Parameters.SetParameterChangeListener(this);
        m_Parameters.SetInternalParameterChangeNotifier(this);
        m_Parameters.SetParameterValueDescriber(this);
    }

    // Once the parameters are defined, as the core does: a store of cPrograms
    // slots that sets parameters through this object and reports into
    // m_Messages.
    bool InitialiseStore(int cPrograms, IProgramUpgrader* pUpgrader = nullptr)
    {
        return m_Programs.Initialise(cPrograms, &m_Parameters, this, this, this, pUpgrader, &m_Messages);
    }

    // IParameterValueDescriber: the manager counts a stepped parameter's
    // values; the product names them, the same on every display.
    int GetValueCount(int iIndex) override { return m_Parameters.GetEnumValueCount(iIndex); }
    void DescribeDisplayValue(int iIndex, int iValue, char szText[16]) override
    {
        DescribeValue(iIndex, iValue, szText);
    }
    // IHostParameterChangeNotifier: sets the parameter as host automation does.
    void SetParameterNotifyingHost(int iIndex, float fValue) override
    {
        m_Parameters.SetParameterValue(0, iIndex, fValue);
    }
    void BeginParameterChangeGesture(int) override {}
    void EndParameterChangeGesture(int) override {}
    // IInternalParameterChangeNotifier: the block reaches the manager when
    // asked, and the program counts as changed.
    void InternalParameterChanged(int iIndex, int cbData, const void* pData, bool,
                                  bool bNotifyParameterManager) override
    {
        if (bNotifyParameterManager)
            m_Parameters.SetInternalParameterValue(iIndex, cbData, pData);
        m_Programs.SetModified();
    }
    // IStateChangeNotifier
    bool ProgramNameChanged(const char*) override { return true; }

    CParameterManager m_Parameters;
    CProgramManager m_Programs;
    CPendingMessage m_Messages;
};

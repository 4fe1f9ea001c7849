// The editor's parameter bindings: which widgets show which parameter. A
// reported change is stored into every bound widget (on whatever thread
// changed the parameter) and a redraw is posted for each; the drawing itself
// happens later on the message thread.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class CWidgetManager;
class IEventQueueAccessor;

struct ParameterBinding
{
    int iParameter;
    int iWidgetID;
};

class CGuiEventListener
{
public:
    CGuiEventListener() = default;
    CGuiEventListener(const CGuiEventListener&) = delete;
    CGuiEventListener& operator=(const CGuiEventListener&) = delete;

    void Init(CWidgetManager* pWidgetManager, IEventQueueAccessor* pEventQueueAccessor);

    // Appends the binding and gives the widget its parameter. True when the
    // widget was found; the binding stays either way. False also when the
    // table could not grow, which keeps the bindings already made.
    bool AddListener(int iParameter, int iWidgetID);
    // Sets the value on each bound widget in the order the bindings were
    // made and posts a redraw for each; stops at the first widget that
    // refuses the value.
    bool ParameterChanged(int iParameter, float fNormalisedValue);
    // The same walk with the internal value; posts nothing.
    bool InternalParameterChanged(int iParameter, int cbData, const void* pData);

    int GetBindingCount() const;

private:
    juce::CriticalSection m_Lock;
    std::vector<ParameterBinding> m_vBindings;
    CWidgetManager* m_pWidgetManager = nullptr;
    IEventQueueAccessor* m_pEventQueueAccessor = nullptr;
};

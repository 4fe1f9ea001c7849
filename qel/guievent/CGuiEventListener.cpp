/*
 * Binds parameters to widgets by id and pushes parameter values into the bound widgets. Every
 * method holds m_Lock, so a change reported on another thread sees a consistent binding list and
 * pointers. Widgets are looked up by id on each change, so a binding whose widget is not
 * registered is skipped rather than kept as a stale pointer.
 */
#include "qel/guievent/CGuiEventListener.h"

#include "qel/core/IEventQueueAccessor.h"
#include "qel/guievent/CGuiEventQueue.h"
#include "qel/widget/CQELWidget.h"
#include "qel/widget/CWidgetManager.h"

#include <new>

void CGuiEventListener::Init(CWidgetManager* pWidgetManager, IEventQueueAccessor* pEventQueueAccessor)
{
    const juce::ScopedLock lock(m_Lock);
    m_pWidgetManager = pWidgetManager;
    m_pEventQueueAccessor = pEventQueueAccessor;
}

bool CGuiEventListener::AddListener(int iParameter, int iWidgetID)
{
    const juce::ScopedLock lock(m_Lock);
    try
    {
        // Stored before the widget lookup, so the binding stays even when the widget is missing
        // and false is returned.
        m_vBindings.push_back({iParameter, iWidgetID});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    auto* pWidget = m_pWidgetManager != nullptr ? m_pWidgetManager->FindQELWidget(iWidgetID) : nullptr;
    if (pWidget == nullptr)
        return false;
    pWidget->SetParameterIndex(iParameter);
    return true;
}

bool CGuiEventListener::ParameterChanged(int iParameter, float fNormalisedValue)
{
    const juce::ScopedLock lock(m_Lock);
    // Before Init, or with a null manager, a change is accepted and ignored.
    if (m_pWidgetManager == nullptr)
        return true;
    for (const auto& binding : m_vBindings)
    {
        if (binding.iParameter != iParameter)
            continue;
        auto* pWidget = m_pWidgetManager->FindQELWidget(binding.iWidgetID);
        if (pWidget == nullptr)
            continue;
        // A refused value returns false at once; later bindings are neither set nor redrawn, while
        // widgets already set keep their new values.
        if (!pWidget->SetValue(fNormalisedValue))
            return false;
        auto* pQueue = m_pEventQueueAccessor != nullptr ? m_pEventQueueAccessor->GetGuiEventQueue() : nullptr;
        jassert(m_pEventQueueAccessor == nullptr || pQueue != nullptr);
        // With no accessor nothing is posted; repeated posts for one widget merge in the queue, so
        // a burst of changes leaves one redraw per widget.
        if (pQueue != nullptr)
            pQueue->Post(GuiEvent(binding.iWidgetID, get_redrawOnce));
    }
    return true;
}

bool CGuiEventListener::InternalParameterChanged(int iParameter, int cbData, const void* pData)
{
    const juce::ScopedLock lock(m_Lock);
    if (m_pWidgetManager == nullptr)
        return true;
    for (const auto& binding : m_vBindings)
    {
        if (binding.iParameter != iParameter)
            continue;
        auto* pWidget = m_pWidgetManager->FindQELWidget(binding.iWidgetID);
        if (pWidget != nullptr && !pWidget->SetInternalValue(cbData, pData))
            return false;
    }
    return true;
}

int CGuiEventListener::GetBindingCount() const
{
    const juce::ScopedLock lock(m_Lock);
    return static_cast<int>(m_vBindings.size());
}

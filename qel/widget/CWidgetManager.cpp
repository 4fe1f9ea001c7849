/*
 * Keeps a locked list of entries (id, parent id, widget) that lookups scan in order, plus safe
 * pointers to widgets whose parent id matched no entry. AddWidget registers the widget first and
 * only then places it, so a widget can be found even when it cannot be placed. The destructor
 * deletes only unplaced widgets that still exist and have no parent; placed widgets are left to
 * the component tree.
 */
#include "qel/widget/CWidgetManager.h"

#include "qel/widget/CQELWidget.h"

#include <new>

CWidgetManager::~CWidgetManager()
{
    for (auto& unplaced : m_vUnplaced)
        if (auto* pWidget = unplaced.getComponent(); pWidget != nullptr && pWidget->getParentComponent() == nullptr)
            delete pWidget;
}

bool CWidgetManager::AddWidget(CQELWidget* pWidget, int iParentID, int x, int y, int nWidth, int nHeight,
                               bool bVisible)
{
    jassert(pWidget != nullptr);
    if (pWidget == nullptr)
        return false;

    // The critical section is re-entrant, so the FindWidget call below can lock it again on this
    // thread.
    const juce::ScopedLock lock(m_Lock);
    try
    {
        // The id is read now; changing the widget's id later leaves its entry under the old one.
        m_vWidgets.push_back({pWidget->GetWidgetID(), iParentID, pWidget});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // With parent id 0 the widget is only registered: it is added to no component and is not on
    // the unplaced list.
    if (iParentID == 0)
        return true;

    auto* pParent = FindWidget(iParentID);
    jassert(pParent != nullptr);
    if (pParent == nullptr)
    {
        try
        {
            m_vUnplaced.emplace_back(pWidget);
        }
        catch (const std::bad_alloc&)
        {
        }
        return true;
    }

    // Index -1 puts it above its earlier siblings; adding it leaves visibility to the call that
    // follows.
    pParent->addChildComponent(pWidget, -1);
    pWidget->setVisible(bVisible);
    // A natural size wins over whatever size the creator passed.
    if (pWidget->HasOwnSize())
    {
        nWidth = pWidget->GetOwnWidth();
        nHeight = pWidget->GetOwnHeight();
    }
    pWidget->setBounds(x, y, nWidth, nHeight);
    return true;
}

juce::Component* CWidgetManager::FindWidget(int iWidgetID) const
{
    return FindQELWidget(iWidgetID);
}

CQELWidget* CWidgetManager::FindQELWidget(int iWidgetID) const
{
    const juce::ScopedLock lock(m_Lock);
    // Linear scan in the order widgets were added, so the first match wins.
    for (const auto& entry : m_vWidgets)
        if (entry.iWidgetID == iWidgetID)
            return entry.pComponent;
    return nullptr;
}

int CWidgetManager::GetWidgetCount() const
{
    const juce::ScopedLock lock(m_Lock);
    return static_cast<int>(m_vWidgets.size());
}

juce::Component* CWidgetManager::GetWidgetAt(int iIndex) const
{
    return GetQELWidgetAt(iIndex);
}

CQELWidget* CWidgetManager::GetQELWidgetAt(int iIndex) const
{
    const juce::ScopedLock lock(m_Lock);
    // An index outside the list gives null.
    if (iIndex < 0 || iIndex >= static_cast<int>(m_vWidgets.size()))
        return nullptr;
    return m_vWidgets[static_cast<size_t>(iIndex)].pComponent;
}

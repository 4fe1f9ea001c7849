// The editor's widget registry: finds widgets by id (the earliest one added
// with the id) for GUI events, bindings and menus, and places each new
// widget into its parent. Widgets belong to the component tree, except those
// whose parent was never registered: the registry deletes them when it goes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class CQELWidget;

struct WidgetEntry
{
    int iWidgetID;
    int iParentID;
    CQELWidget* pComponent;
};

class CWidgetManager
{
public:
    CWidgetManager() = default;
    ~CWidgetManager();
    CWidgetManager(const CWidgetManager&) = delete;
    CWidgetManager& operator=(const CWidgetManager&) = delete;

    // Registers the widget and, with a parent id other than 0, makes it a
    // child of that parent, on top of its earlier siblings, at (x, y) and the
    // given size, or its natural size when it has one. A widget whose parent
    // is not registered stays findable but unplaced and invisible. False when
    // the widget is null or the table could not grow (the entries already
    // there stay).
    bool AddWidget(CQELWidget* pWidget, int iParentID, int x, int y, int nWidth, int nHeight, bool bVisible);
    // Any thread.
    juce::Component* FindWidget(int iWidgetID) const;
    CQELWidget* FindQELWidget(int iWidgetID) const;
    int GetWidgetCount() const;
    juce::Component* GetWidgetAt(int iIndex) const;
    CQELWidget* GetQELWidgetAt(int iIndex) const;

    // Held around a walk over all entries.
    void Lock() const { m_Lock.enter(); }
    void Unlock() const { m_Lock.exit(); }

private:
    juce::CriticalSection m_Lock;
    std::vector<WidgetEntry> m_vWidgets;
    // Widgets left without a parent; deleted with the registry unless
    // something else took them in or deleted them meanwhile.
    std::vector<juce::Component::SafePointer<juce::Component>> m_vUnplaced;
};

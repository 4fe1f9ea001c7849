// Widget kind number -> the function that creates a widget of that kind, so
// the toolbar and products create widgets by number.
#pragma once

#include <map>

class CQELWidget;

class CWidgetFactory
{
public:
    using Creator = CQELWidget* (*)();

    // A kind already registered keeps its first creator.
    void Register(int iKind, Creator pCreator);
    // A new widget the caller owns, or null for an unregistered kind.
    CQELWidget* Create(int iKind) const;

private:
    std::map<int, Creator> m_Creators;
};

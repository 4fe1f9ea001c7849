/*
 * Looks creators up by kind in a map; a kind registered with a null creator creates nothing.
 */
#include "qel/widget/CWidgetFactory.h"

void CWidgetFactory::Register(int iKind, Creator pCreator)
{
    m_Creators.emplace(iKind, pCreator);
}

CQELWidget* CWidgetFactory::Create(int iKind) const
{
    const auto found = m_Creators.find(iKind);
    if (found == m_Creators.end() || found->second == nullptr)
        return nullptr;
    return found->second();
}

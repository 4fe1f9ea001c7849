/*
 * Keeps a map from type id to factory: Register fills it, Create calls the factory found for an
 * id, and GetTypes lists ids in map order.
 */
#include "kab/flow/CModuleRegistry.h"

void CModuleRegistry::Register(int iType, ModuleFactory pfnFactory)
{
    if (pfnFactory == nullptr)
        return;
    m_Factories.emplace(iType, pfnFactory);
}

CModule* CModuleRegistry::Create(int iType) const
{
    auto it = m_Factories.find(iType);
    if (it == m_Factories.end())
        return nullptr;
    return it->second();
}

std::vector<int> CModuleRegistry::GetTypes() const
{
    std::vector<int> vTypes;
    for (const auto& entry : m_Factories)
        vTypes.push_back(entry.first);
    return vTypes;
}

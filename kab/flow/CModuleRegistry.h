#pragma once

#include <map>
#include <vector>

class CModule;

// Makes a new module of one class with its default constructor; null when the
// allocation fails.
typedef CModule* (*ModuleFactory)();

// A module class under its type id, as the tables of classes that the engine
// and a product register list them.
struct ModuleTypeFactory
{
    int iType;
    ModuleFactory pfnFactory;
};

// Maps module type ids to the factories that create them. Ids 0 to 42 are the
// engine's own classes, 53456 (0xD0D0) and up a product's.
class CModuleRegistry
{
public:
    // An id that is already registered keeps its first factory.
    void Register(int iType, ModuleFactory pfnFactory);
    // Null for an id that is not registered.
    CModule* Create(int iType) const;
    // Every registered id, in increasing order.
    std::vector<int> GetTypes() const;

private:
    std::map<int, ModuleFactory> m_Factories;
};

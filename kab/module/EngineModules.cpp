#include "kab/module/EngineModules.h"

#include "kab/flow/CModuleRegistry.h"
#include "kab/module/CModule_Results.h"

struct EngineModuleType
{
    int iType;
    ModuleFactory pfnFactory;
};

// The engine's type ids run from 0 to 42 (29 and 31 are not assigned). A class
// is listed here once it exists; an id without a class stays unregistered, so
// adding a module of that type fails.
static const EngineModuleType kprgEngineModules[] = {
    {40, CreateModule_Results},
};

void RegisterEngineModules(CModuleRegistry& registry)
{
    for (const EngineModuleType& type : kprgEngineModules)
        registry.Register(type.iType, type.pfnFactory);
}

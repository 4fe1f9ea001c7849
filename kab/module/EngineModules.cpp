#include "kab/module/EngineModules.h"

#include "kab/flow/CModuleRegistry.h"
#include "kab/module/CModule_2Add.h"
#include "kab/module/CModule_2Divide.h"
#include "kab/module/CModule_2Multiply.h"
#include "kab/module/CModule_2Subtract.h"
#include "kab/module/CModule_4Add.h"
#include "kab/module/CModule_Bounds.h"
#include "kab/module/CModule_Buffer.h"
#include "kab/module/CModule_ChainState.h"
#include "kab/module/CModule_Compare.h"
#include "kab/module/CModule_Copy.h"
#include "kab/module/CModule_LinearCrossfade.h"
#include "kab/module/CModule_Mixer.h"
#include "kab/module/CModule_Pan.h"
#include "kab/module/CModule_SelectIn.h"
#include "kab/module/CModule_State.h"
#include "kab/module/CModule_Static.h"
#include "kab/module/CModule_WidenStereo.h"
#include "kab/module/CModule_Wrap.h"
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
    {4, CreateModule_Copy},
    {5, CreateModule_Buffer},
    {6, CreateModule_2Multiply},
    {9, CreateModule_Static},
    {10, CreateModule_2Add},
    {11, CreateModule_4Add},
    {12, CreateModule_2Subtract},
    {13, CreateModule_2Divide},
    {14, CreateModule_LinearCrossfade},
    {20, CreateModule_Mixer},
    {21, CreateModule_Pan},
    {27, CreateModule_Wrap},
    {33, CreateModule_Bounds},
    {35, CreateModule_WidenStereo},
    {36, CreateModule_State},
    {37, CreateModule_ChainState},
    {38, CreateModule_Compare},
    {39, CreateModule_SelectIn},
    {40, CreateModule_Results},
};

void RegisterEngineModules(CModuleRegistry& registry)
{
    for (const EngineModuleType& type : kprgEngineModules)
        registry.Register(type.iType, type.pfnFactory);
}

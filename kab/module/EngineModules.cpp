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
#include "kab/module/CModule_DLFilter.h"
#include "kab/module/CModule_Delay.h"
#include "kab/module/CModule_GenFilter.h"
#include "kab/module/CModule_InertiaV.h"
#include "kab/module/CModule_LFO.h"
#include "kab/module/CModule_LinearCrossfade.h"
#include "kab/module/CModule_Mixer.h"
#include "kab/module/CModule_Noise.h"
#include "kab/module/CModule_Pan.h"
#include "kab/module/CModule_PhOscillatorReakPulse.h"
#include "kab/module/CModule_PhOscillatorReakSaw.h"
#include "kab/module/CModule_PhOscillatorReakSine.h"
#include "kab/module/CModule_PhOscillatorReakTri.h"
#include "kab/module/CModule_PhasorHz.h"
#include "kab/module/CModule_PhasorTempo.h"
#include "kab/module/CModule_PhasorTuned.h"
#include "kab/module/CModule_SampleAndHold.h"
#include "kab/module/CModule_SelectIn.h"
#include "kab/module/CModule_Smoother.h"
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
    {0, CreateModule_InertiaV},
    {4, CreateModule_Copy},
    {5, CreateModule_Buffer},
    {6, CreateModule_2Multiply},
    {7, CreateModule_Smoother},
    {8, CreateModule_Noise},
    {9, CreateModule_Static},
    {10, CreateModule_2Add},
    {11, CreateModule_4Add},
    {12, CreateModule_2Subtract},
    {13, CreateModule_2Divide},
    {14, CreateModule_LinearCrossfade},
    {15, CreateModule_PhasorHz},
    {16, CreateModule_PhasorTuned},
    {17, CreateModule_PhasorTempo},
    {19, CreateModule_Delay},
    {20, CreateModule_Mixer},
    {21, CreateModule_Pan},
    {22, CreateModule_PhOscillatorReakSaw},
    {23, CreateModule_PhOscillatorReakSine},
    {24, CreateModule_PhOscillatorReakTri},
    {25, CreateModule_PhOscillatorReakPulse},
    {27, CreateModule_Wrap},
    {30, CreateModule_DLFilter},
    {32, CreateModule_SampleAndHold},
    {33, CreateModule_Bounds},
    {34, CreateModule_LFO},
    {35, CreateModule_WidenStereo},
    {36, CreateModule_State},
    {37, CreateModule_ChainState},
    {38, CreateModule_Compare},
    {39, CreateModule_SelectIn},
    {40, CreateModule_Results},
    {42, CreateModule_GenFilter},
};

void RegisterEngineModules(CModuleRegistry& registry)
{
    for (const EngineModuleType& type : kprgEngineModules)
        registry.Register(type.iType, type.pfnFactory);
}

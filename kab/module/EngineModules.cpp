/*
 * Binds each engine module type id to the factory that creates its class, in one constant table,
 * and hands them all to a registry on request. The table holds 41 entries, each a type id and a
 * factory function. RegisterEngineModules walks it from first to last, so registration follows the
 * table's order.
 */
#include "kab/module/EngineModules.h"

#include "kab/flow/CModuleRegistry.h"
#include "kab/flow/ModuleType.h"
#include "kab/module/CModule_2Add.h"
#include "kab/module/CModule_2Divide.h"
#include "kab/module/CModule_2Multiply.h"
#include "kab/module/CModule_2Subtract.h"
#include "kab/module/CModule_4Add.h"
#include "kab/module/CModule_ADSR.h"
#include "kab/module/CModule_Bounds.h"
#include "kab/module/CModule_Buffer.h"
#include "kab/module/CModule_ChainState.h"
#include "kab/module/CModule_Compare.h"
#include "kab/module/CModule_Copy.h"
#include "kab/module/CModule_DLFilter.h"
#include "kab/module/CModule_DbgDump.h"
#include "kab/module/CModule_Delay.h"
#include "kab/module/CModule_FadeIn.h"
#include "kab/module/CModule_FadeOut.h"
#include "kab/module/CModule_GenFilter.h"
#include "kab/module/CModule_InertiaV.h"
#include "kab/module/CModule_LFO.h"
#include "kab/module/CModule_LinearCrossfade.h"
#include "kab/module/CModule_Mixer.h"
#include "kab/module/CModule_Noise.h"
#include "kab/module/CModule_Pan.h"
#include "kab/module/CModule_PhOscillatorReakPulse.h"
#include "kab/module/CModule_PhSamplePlayer.h"
#include "kab/module/CModule_PhOscillatorReakSaw.h"
#include "kab/module/CModule_PhOscillatorReakSine.h"
#include "kab/module/CModule_PhOscillatorReakTri.h"
#include "kab/module/CModule_PhasorHz.h"
#include "kab/module/CModule_PhasorRamp.h"
#include "kab/module/CModule_PhasorTempo.h"
#include "kab/module/CModule_PhasorTuned.h"
#include "kab/module/CModule_SampleAndHold.h"
#include "kab/module/CModule_SelectIn.h"
#include "kab/module/CModule_Smoother.h"
#include "kab/module/CModule_State.h"
#include "kab/module/CModule_Table.h"
#include "kab/module/CModule_Static.h"
#include "kab/module/CModule_WidenStereo.h"
#include "kab/module/CModule_Wrap.h"
#include "kab/module/CModule_Results.h"

// Every engine class under its type id. An id without a class stays
// unregistered, so adding a module of that type fails.
static const ModuleTypeFactory kprgEngineModules[] = {
    {mt_inertiaV, CreateModule_InertiaV},
    {mt_adsr, CreateModule_ADSR},
    {mt_fadeIn, CreateModule_FadeIn},
    {mt_fadeOut, CreateModule_FadeOut},
    {mt_copy, CreateModule_Copy},
    {mt_buffer, CreateModule_Buffer},
    {mt_2Multiply, CreateModule_2Multiply},
    {mt_smoother, CreateModule_Smoother},
    {mt_noise, CreateModule_Noise},
    {mt_static, CreateModule_Static},
    {mt_2Add, CreateModule_2Add},
    {mt_4Add, CreateModule_4Add},
    {mt_2Subtract, CreateModule_2Subtract},
    {mt_2Divide, CreateModule_2Divide},
    {mt_linearCrossfade, CreateModule_LinearCrossfade},
    {mt_phasorHz, CreateModule_PhasorHz},
    {mt_phasorTuned, CreateModule_PhasorTuned},
    {mt_phasorTempo, CreateModule_PhasorTempo},
    {mt_phasorRamp, CreateModule_PhasorRamp},
    {mt_delay, CreateModule_Delay},
    {mt_mixer, CreateModule_Mixer},
    {mt_pan, CreateModule_Pan},
    {mt_phOscillatorReakSaw, CreateModule_PhOscillatorReakSaw},
    {mt_phOscillatorReakSine, CreateModule_PhOscillatorReakSine},
    {mt_phOscillatorReakTri, CreateModule_PhOscillatorReakTri},
    {mt_phOscillatorReakPulse, CreateModule_PhOscillatorReakPulse},
    {mt_phSamplePlayer, CreateModule_PhSamplePlayer},
    {mt_wrap, CreateModule_Wrap},
    {mt_dbgDump, CreateModule_DbgDump},
    {mt_dlFilter, CreateModule_DLFilter},
    {mt_sampleAndHold, CreateModule_SampleAndHold},
    {mt_bounds, CreateModule_Bounds},
    {mt_lfo, CreateModule_LFO},
    {mt_widenStereo, CreateModule_WidenStereo},
    {mt_state, CreateModule_State},
    {mt_chainState, CreateModule_ChainState},
    {mt_compare, CreateModule_Compare},
    {mt_selectIn, CreateModule_SelectIn},
    {mt_results, CreateModule_Results},
    {mt_table, CreateModule_Table},
    {mt_genFilter, CreateModule_GenFilter},
};

// Each entry becomes one Register call with its id and factory, in table order. The function
// allocates nothing and keeps no reference to the registry. Calling it again passes the same 41
// pairs once more, and what a repeated id does is up to Register.
void RegisterEngineModules(CModuleRegistry& registry)
{
    // The range-for takes its length from the array's type, so a row added to the table is
    // registered with no count to update, and an id left out of the table is never passed to
    // Register.
    for (const ModuleTypeFactory& type : kprgEngineModules)
        registry.Register(type.iType, type.pfnFactory);
}

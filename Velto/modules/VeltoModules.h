#pragma once

#include "Velto/modules/CModule_2Balance2.h"
#include "Velto/modules/CModule_2Pow.h"
#include "Velto/modules/CModule_NoteToRatio.h"
#include "Velto/modules/CModule_PitchGuess.h"
#include "Velto/modules/CModule_Velto.h"
#include "Velto/modules/VeltoModuleTypes.h"
#include "kab/flow/CModuleRegistry.h"

// The product's own module classes under their type ids, which its graph
// registers with the stream before it adds any of them.
inline constexpr ModuleTypeFactory kprgVeltoModules[] = {
    {vm_velto, CreateModule_Velto},
    {vm_pitchGuess, CreateModule_PitchGuess},
    {vm_noteToRatio, CreateModule_NoteToRatio},
    {vm_2Pow, CreateModule_2Pow},
    {vm_2Balance2, CreateModule_2Balance2},
};

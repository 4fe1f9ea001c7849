#include "VeltoRig.h"

#include <gtest/gtest.h>

#include "kab/flow/CAudioStreamHandle.h"

// The product registers its five modules through the facade and creates them
// in the graph's chains: transposers and powers in every voice chain, tracker
// and note-to-ratio modules in the pre chain, balances in the post chain.
TEST(VeltoModuleTypes, FacadeCreatesEachModuleUnderItsTypeId)
{
    CAudioStreamHandle handle;
    handle.SetVoiceManagerType(1);
    ASSERT_TRUE(handle.SetDynamicChainCount(6));
    EXPECT_FALSE(handle.AddModule(vm_velto, ct_allDynamic, 10049)); // not registered yet

    for (const ModuleTypeFactory& type : kprgVeltoModules)
        handle.RegisterModule(type.iType, type.pfnFactory);

    EXPECT_TRUE(handle.AddModule(0xD0D0, ct_allDynamic, 10049));
    EXPECT_TRUE(handle.AddModule(0xD0D3, ct_allDynamic, 10041));
    EXPECT_TRUE(handle.AddModule(0xD0D1, ct_pre, 10065));
    for (int iKey : {10066, 10067, 10068})
        EXPECT_TRUE(handle.AddModule(0xD0D2, ct_pre, iKey));
    for (int iKey : {10075, 10076, 10077})
        EXPECT_TRUE(handle.AddModule(0xD0D4, ct_post, iKey));
}

TEST(VeltoModuleTypes, FactoriesBuildModulesWithTheirPorts)
{
    const struct
    {
        ModuleFactory pfnFactory;
        int cInputs, cOutputs;
    } cases[] = {{CreateModule_Velto, 2, 2},
                 {CreateModule_PitchGuess, 1, 1},
                 {CreateModule_NoteToRatio, 1, 1},
                 {CreateModule_2Pow, 1, 1},
                 {CreateModule_2Balance2, 3, 2}};
    for (const auto& c : cases)
    {
        CModule* pModule = c.pfnFactory();
        ASSERT_NE(pModule, nullptr);
        EXPECT_EQ(pModule->GetInputCount(), c.cInputs);
        EXPECT_EQ(pModule->GetOutputCount(), c.cOutputs);
        delete pModule;
    }
    CModule* pGuess = CreateModule_PitchGuess();
    EXPECT_TRUE(pGuess->WantsBlockStart());
    delete pGuess;
    CModule* pVelto = CreateModule_Velto();
    EXPECT_TRUE(pVelto->WantsSampleRate());
    EXPECT_FALSE(pVelto->WantsBlockStart());
    delete pVelto;
}

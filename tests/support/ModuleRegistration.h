// The engine's module types as a stream's registry makes them: each type id
// gives a module of its class with its port counts.
#pragma once

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CChain.h"
#include "kab/module/CModule.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <typeinfo>

struct RegisteredModule
{
    int iType;
    const std::type_info& type;
    int cInputs;
    int cOutputs;
};

// Adds each type to a fresh stream's pre chain, keyed by its type id, and
// checks the module made.
inline void ExpectRegisteredUnderTheirTypeIds(std::initializer_list<RegisteredModule> modules)
{
    CAudioStream stream;
    for (const RegisteredModule& module : modules)
    {
        ASSERT_TRUE(stream.AddModule(module.iType, ct_pre, module.iType)) << module.iType;
        CModule* pModule = stream.GetChain(ct_pre)->FindModule(module.iType);
        EXPECT_EQ(typeid(*pModule), module.type) << module.iType;
        EXPECT_EQ(pModule->GetInputCount(), module.cInputs) << module.iType;
        EXPECT_EQ(pModule->GetOutputCount(), module.cOutputs) << module.iType;
    }
}

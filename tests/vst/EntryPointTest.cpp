// The plug-in's identity as a host reads it through the raw entry point, with
// no framework in between: the fields of the effect record and the answers to
// the name, version, category and capability requests.
#include "Velto/identity/VeltoIdentity.h"
#include "vst/PluginUnderTest.h"

#define FST_DONT_DEPRECATE_UNKNOWN 1
#include <pluginterfaces/fst/aeffectx.h>
// fst.h names its interface version kVstVersion, hiding the identity's
// constant of that name.
#undef kVstVersion

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
t_fstPtrInt AnswerAsHost(AEffect*, int iOpcode, int, t_fstPtrInt, void*, float)
{
    return iOpcode == audioMasterVersion ? 2400 : 0;
}

// Opens the plug-in through VSTPluginMain in a HOME of its own and closes it
// when the test ends.
class EntryPoint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pLibrary = dlopen(VELTO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_pLibrary, nullptr) << dlerror();
        auto* pfnMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(m_pLibrary, "VSTPluginMain"));
        ASSERT_NE(pfnMain, nullptr);
        m_pEffect = pfnMain(&AnswerAsHost);
        ASSERT_NE(m_pEffect, nullptr);
        Dispatch(effOpen);
    }

    void TearDown() override
    {
        if (m_pEffect != nullptr)
            Dispatch(effClose);
        // The library stays loaded: JUCE keeps threads and singletons of its
        // own until the process ends, as hosts let it.
    }

    t_fstPtrInt Dispatch(int iOpcode, int iIndex = 0, t_fstPtrInt value = 0, void* pData = nullptr)
    {
        return m_pEffect->dispatcher(m_pEffect, iOpcode, iIndex, value, pData, 0.0f);
    }

    std::string Text(int iOpcode, int iIndex = 0)
    {
        char szText[kcVstNameBuffer + 8];
        std::memset(szText, 0, sizeof szText);
        Dispatch(iOpcode, iIndex, 0, szText);
        return szText;
    }

    ScopedHome m_home;
    void* m_pLibrary = nullptr;
    AEffect* m_pEffect = nullptr;
};
}

TEST_F(EntryPoint, EffectRecordCarriesTheIdentity)
{
    EXPECT_EQ(m_pEffect->magic, 0x56737450);
    EXPECT_EQ(static_cast<uint32_t>(m_pEffect->uniqueID), kVstUniqueId);
    EXPECT_EQ(m_pEffect->version, kVstVersion);
    EXPECT_EQ(m_pEffect->numInputs, kcVstInputs);
    EXPECT_EQ(m_pEffect->numOutputs, kcVstOutputs);
    EXPECT_EQ(m_pEffect->numParams, kcPluginParameters);
    EXPECT_EQ(m_pEffect->numPrograms, kcPluginPrograms);
    EXPECT_EQ(m_pEffect->flags & kVstFlags, kVstFlags);
    EXPECT_EQ(m_pEffect->flags & effFlagsIsSynth, 0);
    EXPECT_NE(m_pEffect->processReplacing, nullptr);
}

TEST_F(EntryPoint, AnswersNamesVersionAndCategory)
{
    EXPECT_EQ(Text(effGetEffectName), kszVstEffectName);
    // A host asking for the product string gets the effect name.
    EXPECT_EQ(Text(effGetProductString), kszVstProductName);
    EXPECT_EQ(Text(effGetVendorString), kszVstVendorName);
    EXPECT_EQ(Dispatch(effGetVendorVersion), kVstVendorVersion);
    EXPECT_EQ(Dispatch(effGetPlugCategory), kVstCategory);
}

TEST_F(EntryPoint, CanDoAnswersFollowTheIdentityTable)
{
    for (const CanDoAnswer& answer : krgVstCanDo)
    {
        const t_fstPtrInt reply = Dispatch(effCanDo, 0, 0, const_cast<char*>(answer.szQuestion));
        if (answer.bYes)
            EXPECT_EQ(reply, 1) << answer.szQuestion;
        else
            EXPECT_LE(reply, 0) << answer.szQuestion;
    }
}

// The plug-in's identity as a host reads it through the raw entry point, with
// no framework in between: the fields of the effect record, the answers to
// the name, version, category and capability requests, and parameter values
// and their texts as hosts ask for them.
#include "Velto/identity/VeltoIdentity.h"
#include "Velto/process/ParameterIndex.h"
#include "vst/PluginUnderTest.h"

#define FST_DONT_DEPRECATE_UNKNOWN 1
#include <pluginterfaces/fst/aeffectx.h>
// fst.h names its interface version kVstVersion, hiding the identity's
// constant of that name.
#undef kVstVersion

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

    t_fstPtrInt Dispatch(int iOpcode, int iIndex = 0, t_fstPtrInt value = 0, void* pData = nullptr, float fOpt = 0.0f)
    {
        return m_pEffect->dispatcher(m_pEffect, iOpcode, iIndex, value, pData, fOpt);
    }

    std::string Text(int iOpcode, int iIndex = 0)
    {
        char szText[kcVstNameBuffer + 8];
        std::memset(szText, 0, sizeof szText);
        Dispatch(iOpcode, iIndex, 0, szText);
        return szText;
    }

    float Value(int iParameter) { return m_pEffect->getParameter(m_pEffect, iParameter); }
    void SetValue(int iParameter, float fValue) { m_pEffect->setParameter(m_pEffect, iParameter, fValue); }
    // The current value's text.
    std::string Shown(int iParameter) { return Text(effGetParamDisplay, iParameter); }
    // Any value's text, through the vendor request some hosts use to label
    // automation lanes.
    std::string TextOf(int iParameter, float fValue)
    {
        char szText[kcVstNameBuffer + 8];
        std::memset(szText, 0, sizeof szText);
        Dispatch(effVendorSpecific, effGetParamDisplay, iParameter, szText, fValue);
        return szText;
    }
    // A text typed into the host's parameter field; the answer tells whether
    // it was read.
    t_fstPtrInt Type(int iParameter, const std::string& strText)
    {
        return Dispatch(effString2Parameter, iParameter, 0, const_cast<char*>(strText.c_str()));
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
    EXPECT_EQ(m_pEffect->flags, kVstFlags); // nothing more: no "no sound in stop" that would cut the echoes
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

// Bypass among them: the plug-in cannot receive the bypass request, so it
// leaves bypassing to the host. The older entry point answers alike.
TEST_F(EntryPoint, CanDoAnswersFollowTheIdentityTable)
{
    auto* pfnOlderMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(m_pLibrary, "main"));
    ASSERT_NE(pfnOlderMain, nullptr);
    AEffect* pOlder = pfnOlderMain(&AnswerAsHost);
    ASSERT_NE(pOlder, nullptr);
    pOlder->dispatcher(pOlder, effOpen, 0, 0, nullptr, 0.0f);
    for (const CanDoAnswer& answer : krgVstCanDo)
    {
        auto* pQuestion = const_cast<char*>(answer.szQuestion);
        const t_fstPtrInt reply = Dispatch(effCanDo, 0, 0, pQuestion);
        if (answer.bYes)
            EXPECT_EQ(reply, 1) << answer.szQuestion;
        else
            EXPECT_LE(reply, 0) << answer.szQuestion;
        EXPECT_EQ(pOlder->dispatcher(pOlder, effCanDo, 0, 0, pQuestion, 0.0f), reply) << answer.szQuestion;
    }
    pOlder->dispatcher(pOlder, effClose, 0, 0, nullptr, 0.0f);
}

// Every parameter: the text of a value, typed back, gives a value that shows
// the same text.
TEST_F(EntryPoint, EveryValuesTextReadsBackToAValueShowingIt)
{
    for (int i = 0; i < kcPluginParameters; ++i)
        for (const float fValue : {0.0f, 0.0123f, 0.25f, 0.5f, 0.777f, 0.999f, 1.0f})
        {
            const std::string strText = TextOf(i, fValue);
            ASSERT_FALSE(strText.empty()) << i;
            SetValue(i, fValue < 0.5f ? 1.0f : 0.0f);
            Type(i, strText);
            EXPECT_EQ(Shown(i), strText) << i << " at " << fValue;
            EXPECT_EQ(TextOf(i, Value(i)), strText) << i << " at " << fValue;
        }
}

// Texts as the plug-in shows them (in the host's lists and in its editor) set
// the values they name; a text that names none changes nothing.
TEST_F(EntryPoint, TypedTextsSetTheValuesTheyName)
{
    struct Case
    {
        int iIndex;
        const char* szTyped;
        const char* szShown;
    };
    const Case rgCases[] = {
        {LineParameterIndex(0, lp_time), "375.00ms", "375.00ms"},
        {LineParameterIndex(2, lp_time), "1200ms", "1200.00ms"},
        {pi_inputGain, "-2.00dB", "-2.00dB"},
        {pi_lfoRate, "2.5 Hz", "2.50Hz"},
        {pi_diatonicScale, "Harmonic Minor", "Harmonic Minor"},
        {pi_diatonicScale, "Hrmnc Min", "Harmonic Minor"},
        {pi_diatonicKey, "F#", "F#"},
        {LineParameterIndex(1, lp_pan), "L 60%", "L 60%"},
        {LineParameterIndex(2, lp_pan), "C", "C"},
        {LineParameterIndex(0, lp_pan), "R 1%", "R 1%"},
        {pi_lfoSyncRate, "1/4.", "1/4."},
        {LineParameterIndex(0, lp_syncRate), "1/4.", "1/4."},
        {LineParameterIndex(0, lp_detune), "-19cents", "-19cents"},
        {LineParameterIndex(0, lp_transpose), "-7", "-7"},
        {LineParameterIndex(1, lp_interval), "+Fifth", "+Fifth"},
        {pi_dryVolume, "Off", "Off"},
        {LineParameterIndex(2, lp_volume), "off", "Off"},
        {LineParameterIndex(0, lp_time), "250 MS", "250.00ms"},
        {LineParameterIndex(0, lp_transpose), "-12st", "-12"},
        {LineParameterIndex(1, lp_transpose), "-12 st", "-12"},
        {LineParameterIndex(2, lp_transpose), "+7", "7"},
        {LineParameterIndex(0, lp_transpose), "7st", "7"},
        {LineParameterIndex(1, lp_transpose), "12.4", "12"},
        {LineParameterIndex(2, lp_transpose), " -3.6 ST ", "-4"},
        {LineParameterIndex(0, lp_transpose), "30", "12"},
        {LineParameterIndex(1, lp_transpose), "-99st", "-12"},
        {pi_trackingSpeed, "2.2", "2"},
        {LineParameterIndex(1, lp_mode), "recursive", "Recursive"},
        {LineParameterIndex(2, lp_mode), "DIATONIC", "Diatonic"},
        {pi_diatonicScale, "hrmnc min", "Harmonic Minor"},
        {pi_diatonicKey, "f#", "F#"},
        {LineParameterIndex(1, lp_tempoSync), "on", "On"},
    };
    for (const Case& c : rgCases)
    {
        SetValue(c.iIndex, 0.5f);
        EXPECT_EQ(Type(c.iIndex, c.szTyped), 1) << c.szTyped;
        EXPECT_EQ(Shown(c.iIndex), c.szShown) << c.szTyped;
    }

    struct Unread
    {
        int iIndex;
        const char* szTyped;
    };
    const Unread rgUnread[] = {
        {LineParameterIndex(0, lp_time), "fast"}, {LineParameterIndex(0, lp_time), ""},
        {pi_inputGain, "-2.00ms"},                {pi_diatonicScale, "Harmonic"},
        {LineParameterIndex(1, lp_pan), "L 160%"}, {pi_masterVolume, "Off"},
        {LineParameterIndex(0, lp_mode), "1"},     {LineParameterIndex(0, lp_mode), "recurs"},
        {LineParameterIndex(0, lp_transpose), "7 cents"}, {LineParameterIndex(0, lp_transpose), "st"},
        {LineParameterIndex(0, lp_transpose), "seven"},
    };
    for (const Unread& c : rgUnread)
    {
        SetValue(c.iIndex, 0.6f);
        const std::string strBefore = Shown(c.iIndex);
        EXPECT_EQ(Type(c.iIndex, c.szTyped), 0) << c.szTyped;
        EXPECT_EQ(Value(c.iIndex), 0.6f) << c.szTyped;
        EXPECT_EQ(Shown(c.iIndex), strBefore) << c.szTyped;
    }
}

// Hosts show a value's text and then its label: a unit the text carries is not
// repeated, a unit it lacks is the label. The lowest volume of a path that it
// silences reads "Off", as in the editor.
TEST_F(EntryPoint, HostsShowEachUnitOnceAndSilenceAsOff)
{
    struct Case
    {
        int iIndex;
        float fValue;
        const char* szText;
        const char* szLabel;
    };
    const Case rgCases[] = {
        {LineParameterIndex(0, lp_time), 0.0f, "100.00ms", ""},
        {pi_inputGain, 0.0f, "-60.00dB", ""},
        {pi_masterVolume, 0.0f, "-60.00dB", ""},
        {LineParameterIndex(1, lp_detune), 0.0f, "-50cents", ""},
        {pi_lfoRate, 1.0f, "20.00Hz", ""},
        {LineParameterIndex(2, lp_feedback), 1.0f, "100.00%", ""},
        {LineParameterIndex(0, lp_transpose), 1.0f, "12", "st"},
        {LineParameterIndex(1, lp_mode), 0.0f, "Chromatic", ""},
        {pi_dryVolume, 0.0f, "Off", ""},
        {LineParameterIndex(0, lp_volume), 0.0f, "Off", ""},
        {LineParameterIndex(2, lp_volume), 0.0f, "Off", ""},
    };
    for (const Case& c : rgCases)
    {
        SetValue(c.iIndex, c.fValue);
        EXPECT_EQ(Shown(c.iIndex), c.szText) << c.iIndex;
        EXPECT_EQ(TextOf(c.iIndex, c.fValue), c.szText) << c.iIndex;
        EXPECT_EQ(Text(effGetParamLabel, c.iIndex), c.szLabel) << c.iIndex;
    }
}

namespace
{
// Texts as a careless or hostile host hands them in: overlong forms (which
// JUCE sizes by the characters they decode to while copying their bytes),
// stray bytes, and a text with no terminator in a block that ends with it.
struct HostText
{
    const char* szWhat;
    std::string strBytes;
    bool bTerminated;
};

std::vector<HostText> IllFormedTexts()
{
    std::string strPairs;
    for (int i = 0; i < 40; ++i)
        strPairs += "\xc1\x81";
    return {
        {"overlong NUL among letters", "A\xc0\x80" + std::string(30, 'A'), true},
        {"overlong letters", strPairs, true},
        {"stray continuation bytes", std::string(50, '\x80'), true},
        {"cut sequences", std::string(60, '\xe2'), true},
        {"no terminator", std::string(300, 'A'), false},
    };
}

// The text in a heap block of its own that ends where the text does, so that
// a memory checker sees any read or write beyond it.
std::unique_ptr<char[]> HeapText(const HostText& text)
{
    const size_t cb = text.strBytes.size() + (text.bTerminated ? 1 : 0);
    auto pText = std::make_unique<char[]>(cb);
    std::memcpy(pText.get(), text.strBytes.data(), text.strBytes.size());
    if (text.bTerminated)
        pText[cb - 1] = '\0';
    return pText;
}

bool IsWellFormedUtf8(const std::string& str)
{
    return juce::CharPointer_UTF8::isValidString(str.c_str(), static_cast<int>(str.size()))
        && juce::String::fromUTF8(str.c_str()).toStdString() == str;
}
}

// Every request that hands in a text (a program name, a parameter text, a
// capability question), each ill-formed text: the plug-in reads only within
// the text's field, keeps well-formed UTF-8 no longer than the field, sets no
// value from a text that names none and says so, and claims no capability.
// Run under a memory checker (ctest vst_host_texts_memcheck), any read or
// write past a text shows.
TEST_F(EntryPoint, IllFormedHostTextsStayWithinTheirFields)
{
    const int iTime = LineParameterIndex(0, lp_time);
    for (const HostText& text : IllFormedTexts())
    {
        SetValue(iTime, 0.3f);
        auto pParameterText = HeapText(text);
        EXPECT_EQ(Dispatch(effString2Parameter, iTime, 0, pParameterText.get()), 0) << text.szWhat;
        EXPECT_EQ(Value(iTime), 0.3f) << text.szWhat;

        auto pQuestion = HeapText(text);
        EXPECT_LE(Dispatch(effCanDo, 0, 0, pQuestion.get()), 0) << text.szWhat;

        auto pName = HeapText(text);
        Dispatch(effSetProgramName, 0, 0, pName.get());
        const std::string strName = Text(effGetProgramName);
        EXPECT_TRUE(IsWellFormedUtf8(strName)) << text.szWhat;
        EXPECT_LE(strName.size(), 24u) << text.szWhat;
        EXPECT_FALSE(strName.empty()) << text.szWhat;
    }
    // One replacement stands for the overlong NUL; the program store keeps 23
    // bytes of a name.
    auto pName = HeapText(IllFormedTexts()[0]);
    Dispatch(effSetProgramName, 0, 0, pName.get());
    EXPECT_EQ(Text(effGetProgramName), "A\xef\xbf\xbd" + std::string(19, 'A'));
    // A null text names nothing.
    EXPECT_EQ(Dispatch(effString2Parameter, iTime, 0, nullptr), 0);
    EXPECT_LE(Dispatch(effCanDo, 0, 0, nullptr), 0);
}

// Well-formed names keep their characters: UTF-8 is read as UTF-8, and a name
// longer than the host's field or the store's 23 bytes is cut before a whole
// character.
TEST_F(EntryPoint, ProgramNamesFromHostsKeepTheirCharacters)
{
    const struct
    {
        std::string strName;
        std::string strKept;
    } rgCases[] = {
        {"Caf\xc3\xa9 \xe2\x82\xac", "Caf\xc3\xa9 \xe2\x82\xac"},
        {std::string(22, 'x') + "\xe2\x82\xac", std::string(22, 'x')},
        {std::string(30, 'y'), std::string(23, 'y')},
    };
    for (const auto& c : rgCases)
    {
        Dispatch(effSetProgramName, 0, 0, const_cast<char*>(c.strName.c_str()));
        EXPECT_EQ(Text(effGetProgramName), c.strKept);
        char szIndexed[kcVstNameBuffer] = {};
        Dispatch(effGetProgramNameIndexed, Dispatch(effGetProgram), 0, szIndexed);
        EXPECT_EQ(std::string(szIndexed), c.strKept);
    }
}

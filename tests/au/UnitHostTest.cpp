/*
 * Tests of the Velto Audio Unit through its entry points. UnitHostTest records each unit it opens
 * and, in TearDown, closes them and checks the instance registry is empty. The tests cover
 * repeated opening and closing, property sizes and values, which channel layouts initialise,
 * parameter information and value strings, factory presets, state save and restore, and the events
 * a parameter gesture sends to host listeners. The audio tests call EchoSettings before
 * initialising, either to isolate the dry path or to put out one unshifted echo, and check the
 * output against the input sample by sample or at the expected delay.
 */
#include "au/CoreUnitHost.h"

#include "Velto/audiounit/CAUInstanceRegistry.h"
#include "Velto/audiounit/layer/AUEvents.h"
#include "Velto/identity/VeltoIdentity.h"
#include "Velto/process/ParameterIndex.h"
#include "qel/core/IHostParameterChangeNotifier.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
class UnitHostTest : public CoreUnitHost
{
protected:
    // Units a test opens directly with OpenComponent are not in m_vUnits and must be closed by
    // that test before this runs.
    void TearDown() override
    {
        for (ComponentInstance unit : m_vUnits)
            EXPECT_EQ(CloseComponent(unit), kAUNoErr);
        // A count above zero means some unit opened during the test was never closed.
        EXPECT_EQ(CAUInstanceRegistry::GetUnitCount(), 0);
    }

    // A null unit is not recorded, so TearDown never calls CloseComponent on null.
    ComponentInstance Open(uint32_t cInputs = 2, uint32_t cOutputs = 2, bool bInterleaved = false)
    {
        ComponentInstance unit = OpenUnit(cInputs, cOutputs, bInterleaved);
        if (unit != nullptr)
            m_vUnits.push_back(unit);
        return unit;
    }

    std::vector<ComponentInstance> m_vUnits;
};

int Line1(LineParameter parameter)
{
    return LineParameterIndex(0, parameter);
}
}

TEST_F(UnitHostTest, OpensAndClosesAgainAndAgain)
{
    // The second round checks that setting everything up again after JUCE has shut down works as
    // the first time did.
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        ComponentInstance first = nullptr, second = nullptr;
        ASSERT_EQ(OpenComponent(&VeltoAUEntry, kJuceAUDescription, &first), kAUNoErr);
        ASSERT_EQ(OpenComponent(&VeltoAUEntry, kJuceAUDescription, &second), kAUNoErr);
        EXPECT_EQ(CAUInstanceRegistry::GetUnitCount(), 2);
        // Opening a unit has created JUCE's message manager.
        EXPECT_TRUE(juce::MessageManager::getInstanceWithoutCreating() != nullptr);
        int32_t iVersion = 0;
        EXPECT_EQ(GetComponentVersion(first, &iVersion), kAUNoErr);
        EXPECT_EQ(iVersion, kAuComponentVersion);
        EXPECT_EQ(CloseComponent(first), kAUNoErr);
        EXPECT_EQ(CloseComponent(second), kAUNoErr);
        // The last one closed shut JUCE down; the next round sets it up again.
        EXPECT_TRUE(juce::MessageManager::getInstanceWithoutCreating() == nullptr);
    }
}

TEST_F(UnitHostTest, PropertiesHaveTheirSizesAndValues)
{
    ComponentInstance unit = Open();
    struct Case
    {
        uint32_t uId;
        uint32_t uScope;
        uint32_t cb;
        bool bWritable;
    };
    // Each row gives the size and writability GetPropertyInfo must report. The parameter list
    // holds one 4-byte id per parameter. The supported channels hold three records, one for each
    // of the three layouts that initialise.
    const Case cases[] = {
        {kAUPropertyOfflineRender, kAUScopeGlobal, 4, true},
        {kJuceAUPropertyAlwaysOne, kAUScopeGlobal, 4, false},
        {kJuceAUPropertyCoreAndAdapter, kAUScopeGlobal, 2 * sizeof(void*), false},
        {kAUPropertyStreamFormat, kAUScopeOutput, sizeof(AUStreamFormat), true},
        {kAUPropertyMaximumFramesPerSlice, kAUScopeGlobal, 4, true},
        {kAUPropertyLatency, kAUScopeGlobal, 8, false},
        {kAUPropertyTailTime, kAUScopeGlobal, 8, false},
        {kAUPropertyParameterList, kAUScopeGlobal, 4 * kcParameters, false},
        {kAUPropertySupportedNumChannels, kAUScopeGlobal, 3 * sizeof(AUChannelInfo), false},
        {kAUPropertyCustomUIComponents, kAUScopeGlobal, sizeof(ComponentDescription), false},
        {kAUPropertyFactoryPresets, kAUScopeGlobal, 24 * sizeof(AUPreset), false},
        {kAUPropertyPresentPreset, kAUScopeGlobal, sizeof(AUPreset), true},
    };
    for (const Case& c : cases)
    {
        uint32_t cb = 0;
        // Starts at the opposite of the expected value, so the check fails if the call leaves it
        // unwritten.
        bool bWritable = !c.bWritable;
        ASSERT_EQ(AudioUnitGetPropertyInfo(unit, c.uId, c.uScope, 0, &cb, &bWritable), kAUNoErr) << c.uId;
        EXPECT_EQ(cb, c.cb) << c.uId;
        EXPECT_EQ(bWritable, c.bWritable) << c.uId;
    }

    uint32_t uOne = 0;
    EXPECT_EQ(GetPropertyValue(unit, kJuceAUPropertyAlwaysOne, kAUScopeGlobal, 0, uOne), kAUNoErr);
    EXPECT_EQ(uOne, 1u);
    EXPECT_EQ(SetPropertyValue(unit, kJuceAUPropertyAlwaysOne, kAUScopeGlobal, 0, uint32_t(2)),
              kAUErrPropertyNotWritable);
    JuceAUCoreAndAdapter both{};
    ASSERT_EQ(GetPropertyValue(unit, kJuceAUPropertyCoreAndAdapter, kAUScopeGlobal, 0, both), kAUNoErr);
    ASSERT_NE(both.pCore, nullptr);
    // The adapter is the object behind the unit's storage, reached through ComponentBase, and its
    // core must be the one the property reports.
    EXPECT_EQ(both.pAdapter, static_cast<JuceAU*>(static_cast<ComponentBase*>(unit->pStorage)));
    EXPECT_EQ(both.pAdapter->GetCore(), both.pCore);

    // The private property does not fit in one pointer: refused, nothing written.
    void* rgpOne[2] = {nullptr, &uOne};
    uint32_t cbShort = sizeof(void*);
    EXPECT_EQ(AudioUnitGetProperty(unit, kJuceAUPropertyCoreAndAdapter, kAUScopeGlobal, 0, rgpOne, &cbShort),
              kAUErrBadPropertySize);
    EXPECT_EQ(rgpOne[0], nullptr);

    uint32_t uOffline = 7;
    EXPECT_EQ(GetPropertyValue(unit, kAUPropertyOfflineRender, kAUScopeGlobal, 0, uOffline), kAUNoErr);
    EXPECT_EQ(uOffline, 0u);
    // A 2-byte value is refused, and the next check shows the core stayed in realtime mode.
    EXPECT_EQ(AudioUnitSetProperty(unit, kAUPropertyOfflineRender, kAUScopeGlobal, 0, &uOne, 2), kAUErrBadPropertySize);
    EXPECT_FALSE(both.pCore->isNonRealtime());
    EXPECT_EQ(SetPropertyValue(unit, kAUPropertyOfflineRender, kAUScopeGlobal, 0, uint32_t(1)), kAUNoErr);
    EXPECT_TRUE(both.pCore->isNonRealtime());
    EXPECT_EQ(GetPropertyValue(unit, kAUPropertyOfflineRender, kAUScopeGlobal, 0, uOffline), kAUNoErr);
    EXPECT_EQ(uOffline, 1u);

    std::vector<AUChannelInfo> channels;
    ASSERT_EQ(GetPropertyRecords(unit, kAUPropertySupportedNumChannels, kAUScopeGlobal, 0, channels), kAUNoErr);
    ASSERT_EQ(channels.size(), 3u);
    // The second record is the mono-in, stereo-out layout.
    EXPECT_EQ(channels[1].cInputs, 1);
    EXPECT_EQ(channels[1].cOutputs, 2);
    std::vector<ComponentDescription> views;
    ASSERT_EQ(GetPropertyRecords(unit, kAUPropertyCustomUIComponents, kAUScopeGlobal, 0, views), kAUNoErr);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].uType, FourCharCode("auvw"));
    EXPECT_EQ(views[0].uSubtype, FourCharCode("Qzpt"));
    EXPECT_EQ(views[0].uManufacturer, FourCharCode("Hrln"));
    EXPECT_EQ(views[0].uFlags | views[0].uFlagsMask, 0u);
    double dLatency = -1.0, dTail = -1.0;
    EXPECT_EQ(GetPropertyValue(unit, kAUPropertyLatency, kAUScopeGlobal, 0, dLatency), kAUNoErr);
    EXPECT_EQ(GetPropertyValue(unit, kAUPropertyTailTime, kAUScopeGlobal, 0, dTail), kAUNoErr);
    EXPECT_EQ(dLatency, 0.0);
    // Endless, as the VST form reports it: the repeats ring on.
    EXPECT_EQ(dTail, std::numeric_limits<double>::infinity());
}

TEST_F(UnitHostTest, InitialisesOnlyTheProductsChannelConfigurations)
{
    struct Case
    {
        uint32_t cInputs, cOutputs;
        OSStatus result;
    };
    // Two inputs to one output and two to four are rejected at initialise; 1 to 1, 1 to 2 and 2 to
    // 2 are accepted.
    for (Case c : {Case{2, 1, kAUErrFormatNotSupported}, Case{1, 1, kAUNoErr}, Case{1, 2, kAUNoErr},
                   Case{2, 2, kAUNoErr}, Case{2, 4, kAUErrFormatNotSupported}})
    {
        ComponentInstance unit = Open(c.cInputs, c.cOutputs);
        EXPECT_EQ(AudioUnitInitialize(unit), c.result) << c.cInputs << " in, " << c.cOutputs << " out";
        CHostBuffers output(c.cOutputs, false, 64);
        // A unit that failed to initialise must refuse to render with the not-initialised status,
        // not with the format error.
        EXPECT_EQ(Render(unit, output, 64), c.result == kAUNoErr ? kAUNoErr : kAUErrNotInitialized);
    }
}

TEST_F(UnitHostTest, ParameterInformationIsInDisplayUnits)
{
    ComponentInstance unit = Open();
    // Flag bits expected on every parameter; some rows add one further bit.
    const uint32_t kuBase = 0xC8000000u;
    struct Case
    {
        int iIndex;
        const char* szName;
        uint32_t uFlags;
        uint32_t uUnit;
        float fMin, fMax;
    };
    // Ranges are in the units a host displays, not normalised: for example, feedback runs from 0
    // to 100 percent and pan from 0 to 200.
    const Case cases[] = {
        {pi_inputGain, "InputGain", kuBase, kAUUnitDecibels, -60.0f, 6.0f},
        {pi_trackInput, "TrackInput", kuBase, kAUUnitIndexed, 0.0f, 2.0f},
        {pi_lfoRate, "LFORate", kuBase | 0x00010000u, kAUUnitHertz, 0.01f, 20.0f},
        {Line1(lp_transpose), "Delay1Transpose", kuBase, kAUUnitIndexed, 0.0f, 24.0f},
        {Line1(lp_detune), "Delay1Detune", kuBase, kAUUnitCents, -50.0f, 50.0f},
        {Line1(lp_time), "Delay1Time", kuBase | 0x00010000u, kAUUnitMilliseconds, 100.0f, 2000.0f},
        {Line1(lp_feedback), "Delay1Feedback", kuBase, kAUUnitPercent, 0.0f, 100.0f},
        {Line1(lp_pan), "Delay1Pan", kuBase, kAUUnitGeneric, 0.0f, 200.0f},
        {LineParameterIndex(2, lp_pitchMod), "Delay3PitchMod", kuBase | 0x00040000u, kAUUnitRelativeSemiTones, 0.0f,
         12.0f},
    };
    for (const Case& c : cases)
    {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(GetPropertyValue(unit, kAUPropertyParameterInfo, kAUScopeGlobal, uint32_t(c.iIndex), info), kAUNoErr);
        EXPECT_STREQ(info.szCName, c.szName);
        EXPECT_STREQ(info.szName, c.szName);
        EXPECT_EQ(info.uFlags, c.uFlags) << c.szName;
        EXPECT_EQ(info.uUnit, c.uUnit) << c.szName;
        EXPECT_FLOAT_EQ(info.fMinValue, c.fMin) << c.szName;
        EXPECT_FLOAT_EQ(info.fMaxValue, c.fMax) << c.szName;
    }
    AudioUnitParameterInfo info{};
    // kcParameters is one past the last valid index, for both information and setting.
    EXPECT_EQ(GetPropertyValue(unit, kAUPropertyParameterInfo, kAUScopeGlobal, kcParameters, info),
              kAUErrInvalidParameter);
    // Parameters exist only in global scope, so input scope is refused.
    EXPECT_EQ(GetPropertyValue(unit, kAUPropertyParameterInfo, kAUScopeInput, 0, info), kAUErrInvalidScope);
    EXPECT_EQ(AudioUnitSetParameter(unit, kcParameters, kAUScopeGlobal, 0, 1.0f, 0), kAUErrInvalidParameter);

    std::vector<AUValueString> texts;
    ASSERT_EQ(GetPropertyRecords(unit, kAUPropertyParameterValueStrings, kAUScopeGlobal, Line1(lp_transpose), texts),
              kAUNoErr);
    // Transpose has 25 strings, "-12" at index 0, "0" at index 12 and "12" at index 24, so index
    // minus 12 is the displayed value.
    ASSERT_EQ(texts.size(), 25u);
    EXPECT_STREQ(texts[0].sz, "-12");
    EXPECT_STREQ(texts[12].sz, "0");
    EXPECT_STREQ(texts[24].sz, "12");
    ASSERT_EQ(GetPropertyRecords(unit, kAUPropertyParameterValueStrings, kAUScopeGlobal, pi_trackInput, texts),
              kAUNoErr);
    ASSERT_EQ(texts.size(), 3u);
    // The input-tracking choice has three strings, with "Mix" at index 1.
    EXPECT_STREQ(texts[1].sz, "Mix");

    SetParameter(unit, Line1(lp_time), 750.0f);
    // Values are set and read in display units: 750 ms comes back within 0.01.
    EXPECT_NEAR(Parameter(unit, Line1(lp_time)), 750.0f, 0.01f);
    SetParameter(unit, pi_diatonicKey, 7.0f);
    EXPECT_EQ(Parameter(unit, pi_diatonicKey), 7.0f);
}

TEST_F(UnitHostTest, FactoryPresetsSelectTheCoresPrograms)
{
    ComponentInstance unit = Open();
    CQELAudioProcessor* pCore = static_cast<JuceAU*>(static_cast<ComponentBase*>(unit->pStorage))->GetCore();
    std::vector<AUPreset> presets;
    ASSERT_EQ(GetPropertyRecords(unit, kAUPropertyFactoryPresets, kAUScopeGlobal, 0, presets), kAUNoErr);
    ASSERT_EQ(presets.size(), 24u);
    for (int i = 0; i < 24; ++i)
    {
        // Preset numbers run from 0 to 23, and each name matches the core's program name at that
        // index.
        EXPECT_EQ(presets[size_t(i)].iNumber, i);
        EXPECT_EQ(juce::String::fromUTF8(presets[size_t(i)].szName), pCore->getProgramName(i));
    }

    // Only the number selects the program; the name given here is ignored, and reading back gives
    // the preset's own name.
    ASSERT_EQ(SetPropertyValue(unit, kAUPropertyPresentPreset, kAUScopeGlobal, 0, AUPreset{3, "ignored"}), kAUNoErr);
    EXPECT_EQ(pCore->getCurrentProgram(), 3);
    AUPreset present{};
    ASSERT_EQ(GetPropertyValue(unit, kAUPropertyPresentPreset, kAUScopeGlobal, 0, present), kAUNoErr);
    EXPECT_EQ(present.iNumber, 3);
    EXPECT_STREQ(present.szName, presets[3].szName);

    // 24 is one past the last preset; both refused numbers leave program 3 selected and reported.
    for (int32_t iBad : {24, 1000})
    {
        EXPECT_EQ(SetPropertyValue(unit, kAUPropertyPresentPreset, kAUScopeGlobal, 0, AUPreset{iBad, "x"}),
                  kAUErrInvalidPreset);
        EXPECT_EQ(pCore->getCurrentProgram(), 3);
        ASSERT_EQ(GetPropertyValue(unit, kAUPropertyPresentPreset, kAUScopeGlobal, 0, present), kAUNoErr);
        EXPECT_EQ(present.iNumber, 3);
    }
}

TEST_F(UnitHostTest, SavedStateRestoresBitForBitOnAnotherUnit)
{
    ComponentInstance source = Open();
    SetParameter(source, Line1(lp_time), 640.0f);
    SetParameter(source, Line1(lp_feedback), 35.0f);
    SetParameter(source, pi_diatonicScale, 5.0f);
    // The class-info state is a property list whose "jucePluginState" blob begins with "VC2!" and
    // whose "subtype" entry holds the unit's subtype code.
    const std::vector<uint8_t> state = State(source);
    CPropertyList list;
    ASSERT_TRUE(list.Parse(state.data(), state.size()));
    const CPropertyList::Bytes* pBlob = list.GetBytes("jucePluginState");
    ASSERT_NE(pBlob, nullptr);
    ASSERT_GE(pBlob->size(), 8u);
    EXPECT_EQ(std::memcmp(pBlob->data(), "VC2!", 4), 0);
    EXPECT_EQ(*list.GetInteger("subtype"), int64_t(FourCharCode("Qzpt")));

    ComponentInstance target = Open();
    // A fresh unit's state must differ first, so equality after restoring shows that the restore
    // itself took effect.
    ASSERT_NE(State(target), state);
    ASSERT_EQ(AudioUnitSetProperty(target, kAUPropertyClassInfo, kAUScopeGlobal, 0, state.data(),
                                   uint32_t(state.size())),
              kAUNoErr);
    EXPECT_EQ(State(target), state);
    // Every parameter is compared exactly, not within a tolerance, hence bit for bit.
    for (int i = 0; i < kcParameters; ++i)
        EXPECT_EQ(Parameter(target, i), Parameter(source, i)) << i;

    // A state without the core's part leaves the parameters as they are.
    CPropertyList bare = list;
    // Only the blob is emptied; the other keys remain, so the property is still accepted.
    bare.SetBytes("jucePluginState", {});
    const CPropertyList::Bytes bareBytes = bare.Serialise();
    ComponentInstance third = Open();
    const float fTime = Parameter(third, Line1(lp_time));
    EXPECT_EQ(AudioUnitSetProperty(third, kAUPropertyClassInfo, kAUScopeGlobal, 0, bareBytes.data(),
                                   uint32_t(bareBytes.size())),
              kAUNoErr);
    EXPECT_EQ(Parameter(third, Line1(lp_time)), fTime);
}

namespace
{
// The first line alone, unshifted, at the given time; the dry path and the
// other lines silent. Or the dry path alone.
void EchoSettings(CoreUnitHost& host, ComponentInstance unit, float fTimeMs, bool bDryOnly)
{
    // Each set goes through the host's SetParameter, so a refused value shows as a test failure.
    auto set = [&](int iIndex, float fValue) { host.SetParameter(unit, iIndex, fValue); };
    set(pi_inputGain, 0.0f);
    set(pi_masterVolume, 0.0f);
    set(pi_dryVolume, bDryOnly ? 0.0f : -60.0f);
    for (int iLine = 0; iLine < kcLines; ++iLine)
        set(LineParameterIndex(iLine, lp_volume), !bDryOnly && iLine == 0 ? 0.0f : -60.0f);
    set(LineParameterIndex(0, lp_mode), float(dm_chromatic));
    set(LineParameterIndex(0, lp_transpose), 12.0f);
    set(LineParameterIndex(0, lp_detune), 0.0f);
    set(LineParameterIndex(0, lp_tempoSync), 0.0f);
    set(LineParameterIndex(0, lp_time), fTimeMs);
    set(LineParameterIndex(0, lp_feedback), 0.0f);
    set(LineParameterIndex(0, lp_pitchMod), 0.0f);
    set(LineParameterIndex(0, lp_timeMod), 0.0f);
    set(LineParameterIndex(0, lp_pan), 100.0f);
}
}

TEST_F(UnitHostTest, DryPathPassesTheInputInEveryBlockSize)
{
    // Sizes of 1 and 37 make block boundaries fall at every phase of the processing, not only at
    // powers of two.
    for (uint32_t cBlock : {1u, 37u, 256u, 1024u})
    {
        // Only the input is replaced per case; m_dSampleTime carries on from the previous case.
        m_input = CInputSignal{};
        for (int i = 0; i < 3000; ++i)
            m_input.samples.push_back(0.5f * std::sin(0.01f * float(i)));
        // Both output channels are compared with the same list of samples in the loop below.
        m_input.bDistinctChannels = false;
        ComponentInstance unit = Open(2, 2, false);
        EchoSettings(*this, unit, 500.0f, true);
        ASSERT_EQ(AudioUnitInitialize(unit), kAUNoErr);
        CHostBuffers output(2, false, cBlock);
        double dWorst = 0.0;
        // Only whole blocks are rendered: at 37 frames, 81 blocks cover 2997 samples and the last
        // 3 go unchecked; at 1024, two blocks cover 2048.
        for (uint32_t iStart = 0; iStart + cBlock <= 3000; iStart += cBlock)
        {
            ASSERT_EQ(Render(unit, output, cBlock), kAUNoErr);
            for (uint32_t c = 0; c < 2; ++c)
                for (uint32_t i = 0; i < cBlock; ++i)
                    dWorst = std::max(dWorst, std::fabs(double(output.Sample(c, i)) - m_input.samples[iStart + i]));
        }
        // The dry path at 0 with input and master gain at 0 must reproduce the input within 1e-4
        // on both channels.
        EXPECT_LT(dWorst, 1e-4) << "block " << cBlock;
    }
}

TEST_F(UnitHostTest, AnEchoComesAtTheSetTimeInEveryLayoutAndBlockSize)
{
    struct Case
    {
        uint32_t cInputs, cOutputs;
        bool bInterleaved;
        uint32_t cBlock;
    };
    const double kdRate = 44100.0;
    const float kfTimeMs = 300.0f;
    const uint32_t cTotal = 20000;
    // The cases cover planar and interleaved buffers, mono and stereo input, mono output, and
    // block sizes that do not divide 20000 evenly.
    for (Case c : {Case{2, 2, false, 64}, Case{2, 2, true, 500}, Case{1, 2, false, 1000}, Case{1, 1, true, 129}})
    {
        m_input = CInputSignal{};
        m_input.samples.assign(cTotal, 0.0f);
        // A single impulse at sample 100; everything else is silent.
        m_input.samples[100] = 1.0f;
        ComponentInstance unit = Open(c.cInputs, c.cOutputs, c.bInterleaved);
        EchoSettings(*this, unit, kfTimeMs, false);
        ASSERT_EQ(AudioUnitInitialize(unit), kAUNoErr);
        ASSERT_EQ(AudioUnitReset(unit, kAUScopeGlobal, 0), kAUNoErr);
        CHostBuffers output(c.cOutputs, c.bInterleaved, c.cBlock);
        std::vector<float> left;
        // Only whole blocks are kept: at 129 frames, 155 blocks give 19995 samples; at 64, 312
        // blocks give 19968.
        while (left.size() + c.cBlock <= cTotal)
        {
            ASSERT_EQ(Render(unit, output, c.cBlock), kAUNoErr);
            for (uint32_t i = 0; i < c.cBlock; ++i)
                left.push_back(output.Sample(0, i));
        }
        // The strict comparison keeps the earliest sample when two have the same magnitude.
        size_t iPeak = 0;
        for (size_t i = 0; i < left.size(); ++i)
            if (std::fabs(left[i]) > std::fabs(left[iPeak]))
                iPeak = i;
        // Here 100 + 300 × 44100 / 1000 = 13330, and the tolerance of 0.003 × 44100 is about 132
        // samples.
        const double dExpected = 100.0 + kfTimeMs * kdRate / 1000.0;
        // The grain transposer at a ratio of 1 still places its grains a
        // little differently from run to run: within 3 ms.
        EXPECT_NEAR(double(iPeak), dExpected, kdRate * 0.003)
            << c.cInputs << " in, " << c.cOutputs << " out, block " << c.cBlock;
        EXPECT_GT(std::fabs(left[iPeak]), 0.1f);
        // Nothing before the echo but the silence the dry path leaves.
        for (size_t i = 0; i + 50 < iPeak; ++i)
            ASSERT_LT(std::fabs(left[i]), 1e-3f) << i;
    }
}

TEST_F(UnitHostTest, ParameterChangesReachTheHostsListeners)
{
    ComponentInstance unit = Open();
    std::vector<AudioUnitEvent> events;
    // Each event is appended to the vector passed as user data.
    auto listener = [](void* pUser, void*, const AudioUnitEvent& event) {
        static_cast<std::vector<AudioUnitEvent>*>(pUser)->push_back(event);
    };
    AUEventListenerAdd(listener, &events);
    auto* pCore = dynamic_cast<IHostParameterChangeNotifier*>(
        static_cast<JuceAU*>(static_cast<ComponentBase*>(unit->pStorage))->GetCore());
    ASSERT_NE(pCore, nullptr);
    // A begin, a set and an end must give exactly three events in that order, each carrying this
    // unit, the parameter's id and global scope.
    pCore->BeginParameterChangeGesture(Line1(lp_feedback));
    pCore->SetParameterNotifyingHost(Line1(lp_feedback), 0.25f);
    pCore->EndParameterChangeGesture(Line1(lp_feedback));
    // Removed before the checks, so nothing is appended once the events vector goes out of scope.
    AUEventListenerRemove(listener, &events);
    ASSERT_EQ(events.size(), 3u);
    const uint32_t rguTypes[] = {kAUEventBeginParameterChangeGesture, kAUEventParameterValueChange,
                                 kAUEventEndParameterChangeGesture};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(events[i].uType, rguTypes[i]);
        EXPECT_EQ(events[i].parameter.pAudioUnit, unit);
        EXPECT_EQ(events[i].parameter.uId, uint32_t(Line1(lp_feedback)));
        EXPECT_EQ(events[i].parameter.uScope, kAUScopeGlobal);
    }
    // The 0.25 given to the core reads back as 25 from the unit, on feedback's 0 to 100 percent
    // range.
    EXPECT_NEAR(Parameter(unit, Line1(lp_feedback)), 25.0f, 0.01f);
}

/*
 * Drives a test effect through its component entry point and the audio-unit calls: opening,
 * selector dispatch, render checks, property and parameter checks, saved state, MIDI sorting, host
 * callbacks, and a small view's create and listener. The fixture opens one instance per test and
 * keeps the effect object that open built. It connects an input callback that serves a ramp of 64
 * samples. TearDown closes the instance. Tests that render must call AudioUnitInitialize first,
 * and a render before that is refused.
 */
#include "au_layer/AUTestHost.h"
#include "au_layer/TestEffect.h"

#include "Velto/audiounit/layer/AUCarbonViewBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Written into the output before refused renders, so any write to the output shows; the ramp input
// only holds positive values, so it can never produce this one.
const float kfSentinel = -7.25f;

class UnitDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The throw setting is static, so it is reset here; otherwise a setting left by another
        // test would make this open fail.
        CTestEffect::s_throwOnOpen = CTestEffect::EThrow::none;
        ASSERT_EQ(OpenComponent(&CTestEffect::Entry, CTestEffect::kDescription, &m_unit), kAUNoErr);
        // Read straight after the open, while the most recent effect is still the one this
        // instance built.
        m_pEffect = CTestEffect::s_pLast;
        for (int i = 0; i < 64; ++i)
            m_input.samples.push_back(float(i + 1));
        AURenderCallbackInfo callback{&CInputSignal::Render, &m_input};
        ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertySetRenderCallback, kAUScopeInput, 0, callback), kAUNoErr);
    }

    void TearDown() override
    {
        if (m_unit != nullptr)
        {
            EXPECT_EQ(CloseComponent(m_unit), kAUNoErr);
        }
    }

    // Each call starts with zero flags and a time stamp at sample 0; bus 0 is the only valid
    // output element.
    OSStatus RenderInto(AudioBufferList* pList, uint32_t cFrames, uint32_t uBus = 0)
    {
        uint32_t uFlags = 0;
        AudioTimeStamp timeStamp = MakeTimeStamp(0.0);
        return AudioUnitRender(m_unit, &uFlags, &timeStamp, uBus, cFrames, pList);
    }

    ComponentInstance m_unit = nullptr;
    CTestEffect* m_pEffect = nullptr;
    CInputSignal m_input;
};
}

// A thrown int16 or int32 comes back as that value, out-of-memory as its own code, and anything
// else as an unknown failure.
TEST(ComponentEntry, ThrownValuesBecomeResultsAndNoInstanceIsLeft)
{
    struct Case
    {
        CTestEffect::EThrow what;
        OSStatus result;
    };
    for (Case c : {Case{CTestEffect::EThrow::int16, -50}, Case{CTestEffect::EThrow::int32, -70000},
                   Case{CTestEffect::EThrow::outOfMemory, kAUErrOutOfMemory},
                   Case{CTestEffect::EThrow::other, kAUErrUnknownFailure}})
    {
        CTestEffect::s_throwOnOpen = c.what;
        ComponentInstance unit = reinterpret_cast<ComponentInstance>(&c);
        EXPECT_EQ(OpenComponent(&CTestEffect::Entry, CTestEffect::kDescription, &unit), c.result);
        EXPECT_EQ(unit, nullptr);
    }
    // Reset so tests that run later open normally.
    CTestEffect::s_throwOnOpen = CTestEffect::EThrow::none;
}

TEST_F(UnitDispatchTest, VersionAndUnknownSelectors)
{
    int32_t iVersion = 0;
    EXPECT_EQ(GetComponentVersion(m_unit, &iVersion), kAUNoErr);
    EXPECT_EQ(iVersion, 0x00020003);
    ComponentParameters params{};
    // A selector the dispatcher does not know; the entry is called directly, with no helper in
    // between.
    params.iWhat = 300;
    EXPECT_EQ(m_unit->pfnEntry(&params, m_unit->pStorage), kAUErrUnknownSelector);
    params.iWhat = kAUSelectGetProperty;
    params.cArguments = 2;  // too few for the selector
    EXPECT_EQ(m_unit->pfnEntry(&params, m_unit->pStorage), kAUErrBadArgumentCount);
}

TEST_F(UnitDispatchTest, RenderRefusesBadCallsAndLeavesTheOutputAlone)
{
    const uint32_t cFrames = 16;
    CHostBuffers output(2, false, cFrames);
    auto fill = [&] {
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < cFrames; ++i)
                output.Sample(c, i) = kfSentinel;
    };
    auto untouched = [&] {
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < cFrames; ++i)
                if (output.Sample(c, i) != kfSentinel)
                    return false;
        return true;
    };
    fill();
    // Refused before initialisation; the sentinels must survive this call too.
    EXPECT_EQ(RenderInto(output.List(), cFrames), kAUErrNotInitialized);
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);

    // Each case spoils the list in one way.
    struct Case
    {
        const char* szName;
        void (*spoil)(AudioBufferList*);
    };
    const Case cases[] = {
        {"one buffer too few", [](AudioBufferList* p) { p->cBuffers = 1; }},
        {"one buffer too many", [](AudioBufferList* p) { p->cBuffers = 3; }},
        {"two channels in a buffer", [](AudioBufferList* p) { p->rgBuffers[1].cChannels = 2; }},
        {"buffer too short", [](AudioBufferList* p) { p->rgBuffers[0].cbData -= 4; }},
        {"no data", [](AudioBufferList* p) { p->rgBuffers[1].pData = nullptr; }},
        {"misaligned data", [](AudioBufferList* p) {
             // Moving the float pointer by one byte leaves it misaligned.
             p->rgBuffers[0].pData = static_cast<char*>(p->rgBuffers[0].pData) + 1;
         }},
    };
    for (const Case& c : cases)
    {
        CHostBuffers spoilt(2, false, cFrames);
        c.spoil(spoilt.List());
        EXPECT_EQ(RenderInto(spoilt.List(), cFrames), kAUErrBadBufferList) << c.szName;
    }
    // One frame more than the default maximum is refused.
    EXPECT_EQ(RenderInto(output.List(), kcAUDefaultMaxFrames + 1), kAUErrTooManyFrames);
    // Bus 1 is not an output element.
    EXPECT_EQ(RenderInto(output.List(), cFrames, 1), kAUErrInvalidElement);
    EXPECT_EQ(RenderInto(nullptr, cFrames), kAUErrNullArgument);
    // The output is untouched, the effect never processed, and the input was never pulled, so
    // every check runs before any audio work.
    EXPECT_TRUE(untouched());
    EXPECT_EQ(m_pEffect->m_cProcessed, 0);
    EXPECT_EQ(m_input.cCalls, 0);

    // An interleaved list where the format says one buffer per channel.
    CHostBuffers interleaved(2, true, cFrames);
    // Two interleaved channels in one buffer do not match the one-buffer-per-channel format.
    EXPECT_EQ(RenderInto(interleaved.List(), cFrames), kAUErrBadBufferList);

    // A valid call passes the ramp through: channel 0 frame 0 is 1 and channel 1 frame 15 is 16.
    ASSERT_EQ(RenderInto(output.List(), cFrames), kAUNoErr);
    EXPECT_EQ(output.Sample(0, 0), 1.0f);
    EXPECT_EQ(output.Sample(1, cFrames - 1), float(cFrames));
}

TEST_F(UnitDispatchTest, RenderNeedsAnInputThatKeepsItsShape)
{
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
    CHostBuffers output(2, false, 8);

    // A null callback unhooks the input, so the render has nothing to pull and reports no
    // connection.
    AURenderCallbackInfo none{nullptr, nullptr};
    ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertySetRenderCallback, kAUScopeInput, 0, none), kAUNoErr);
    EXPECT_EQ(RenderInto(output.List(), 8), kAUErrNoConnection);

    // A host that hands back a buffer shorter than the call.
    AURenderCallbackInfo shortening{[](void*, uint32_t*, const AudioTimeStamp*, uint32_t, uint32_t,
                                       AudioBufferList* pData) -> OSStatus {
                                        // Four bytes is one float, short of the 8 frames asked
                                        // for, so the render rejects the list before the effect
                                        // runs.
                                        pData->rgBuffers[0].cbData = 4;
                                        return kAUNoErr;
                                    },
                                    nullptr};
    ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertySetRenderCallback, kAUScopeInput, 0, shortening), kAUNoErr);
    EXPECT_EQ(RenderInto(output.List(), 8), kAUErrBadBufferList);
    EXPECT_EQ(m_pEffect->m_cProcessed, 0);
}

TEST_F(UnitDispatchTest, PropertySizesAreCheckedBeforeAnythingIsReadOrWritten)
{
    AUStreamFormat format{};
    uint32_t cb = sizeof format - 1;
    std::vector<uint8_t> bytes(sizeof format, 0xAB);
    EXPECT_EQ(AudioUnitGetProperty(m_unit, kAUPropertyStreamFormat, kAUScopeOutput, 0, bytes.data(), &cb),
              kAUErrBadPropertySize);
    EXPECT_EQ(bytes, std::vector<uint8_t>(sizeof format, 0xAB));

    AUStreamFormat mono{48000.0, 1, 0};
    EXPECT_EQ(AudioUnitSetProperty(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 0, &mono, sizeof mono - 1),
              kAUErrBadPropertySize);
    EXPECT_EQ(AudioUnitSetProperty(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 0, &mono, sizeof mono + 4),
              kAUErrBadPropertySize);
    // Zero rate, zero channels, one channel over the maximum, and 2 in the last field: each is
    // refused.
    for (AUStreamFormat bad : {AUStreamFormat{0.0, 1, 0}, AUStreamFormat{48000.0, 0, 0},
                               AUStreamFormat{48000.0, kcAUMaxChannels + 1, 0}, AUStreamFormat{48000.0, 1, 2}})
        EXPECT_EQ(SetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 0, bad), kAUErrFormatNotSupported);
    // The stream format lives on input and output scope element 0 only.
    EXPECT_EQ(SetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeGlobal, 0, mono), kAUErrInvalidScope);
    EXPECT_EQ(SetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 1, mono), kAUErrInvalidElement);
    // After the refused sets, the defaults of 44100 Hz and two channels are still in place.
    ASSERT_EQ(GetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 0, format), kAUNoErr);
    EXPECT_EQ(format.dSampleRate, 44100.0);
    EXPECT_EQ(format.cChannelsPerFrame, 2u);

    EXPECT_EQ(SetPropertyValue(m_unit, kAUPropertyMaximumFramesPerSlice, kAUScopeGlobal, 0, uint32_t(0)),
              kAUErrInvalidPropertyValue);
    // 0x7777 is not a known property.
    EXPECT_EQ(GetPropertyValue(m_unit, 0x7777, kAUScopeGlobal, 0, cb), kAUErrInvalidProperty);
    HostCallbackInfo callbacks{};
    EXPECT_EQ(GetPropertyValue(m_unit, kAUPropertyHostCallbacks, kAUScopeGlobal, 0, callbacks), kAUErrInvalidProperty);
    EXPECT_EQ(AudioUnitGetProperty(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 0, nullptr, &cb),
              kAUErrNullArgument);

    // Formats and the maximum frames are fixed while initialised.
    ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 0, mono), kAUNoErr);
    ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeOutput, 0, mono), kAUNoErr);
    // The formats are set first, because once initialised they can no longer be written.
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
    bool bWritable = true;
    ASSERT_EQ(AudioUnitGetPropertyInfo(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 0, &cb, &bWritable), kAUNoErr);
    // The info call reports the format as read-only while initialised.
    EXPECT_FALSE(bWritable);
    EXPECT_EQ(SetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 0, AUStreamFormat{44100.0, 2, 0}),
              kAUErrPropertyNotWritable);
    EXPECT_EQ(SetPropertyValue(m_unit, kAUPropertyMaximumFramesPerSlice, kAUScopeGlobal, 0, uint32_t(4096)),
              kAUErrPropertyNotWritable);
    ASSERT_EQ(AudioUnitUninitialize(m_unit), kAUNoErr);
    // After uninitialising, the maximum frames can be written again.
    EXPECT_EQ(SetPropertyValue(m_unit, kAUPropertyMaximumFramesPerSlice, kAUScopeGlobal, 0, uint32_t(4096)), kAUNoErr);
}

TEST_F(UnitDispatchTest, ParametersAreCheckedByScopeAndIndex)
{
    EXPECT_EQ(AudioUnitSetParameter(m_unit, 1, kAUScopeGlobal, 0, 0.5f, 0), kAUNoErr);
    float fValue = 0.0f;
    EXPECT_EQ(AudioUnitGetParameter(m_unit, 1, kAUScopeGlobal, 0, &fValue), kAUNoErr);
    EXPECT_EQ(fValue, 0.5f);
    EXPECT_EQ(AudioUnitGetParameter(m_unit, 2, kAUScopeGlobal, 0, &fValue), kAUErrInvalidParameter);
    EXPECT_EQ(AudioUnitSetParameter(m_unit, 0, kAUScopeInput, 0, 1.0f, 0), kAUErrInvalidScope);
    EXPECT_EQ(AudioUnitGetParameter(m_unit, 0, kAUScopeGlobal, 0, nullptr), kAUErrNullArgument);
    std::vector<uint32_t> ids;
    ASSERT_EQ(GetPropertyRecords(m_unit, kAUPropertyParameterList, kAUScopeGlobal, 0, ids), kAUNoErr);
    // The list gives the ids in order.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1}));
}

TEST_F(UnitDispatchTest, SavedStateCarriesTheIdentityAndRefusesAnotherUnits)
{
    // A preset number of -1 with the name "Mine".
    AUPreset named{-1, "Mine"};
    ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertyPresentPreset, kAUScopeGlobal, 0, named), kAUNoErr);
    std::vector<uint8_t> state;
    // The saved state comes back as bytes that parse as a property list holding the version, the
    // subtype and the preset name.
    ASSERT_EQ(GetPropertyRecords(m_unit, kAUPropertyClassInfo, kAUScopeGlobal, 0, state), kAUNoErr);
    CPropertyList list;
    ASSERT_TRUE(list.Parse(state.data(), state.size()));
    EXPECT_EQ(*list.GetInteger("version"), 0x00020003);
    EXPECT_EQ(*list.GetInteger("subtype"), int64_t(CTestEffect::kDescription.uSubtype));
    EXPECT_EQ(*list.GetText("name"), "Mine");

    ComponentInstance same = nullptr;
    ASSERT_EQ(OpenComponent(&CTestEffect::Entry, CTestEffect::kDescription, &same), kAUNoErr);
    // Another instance of the same description accepts the state and takes on its name.
    EXPECT_EQ(AudioUnitSetProperty(same, kAUPropertyClassInfo, kAUScopeGlobal, 0, state.data(), uint32_t(state.size())),
              kAUNoErr);
    AUPreset preset{};
    ASSERT_EQ(GetPropertyValue(same, kAUPropertyPresentPreset, kAUScopeGlobal, 0, preset), kAUNoErr);
    EXPECT_STREQ(preset.szName, "Mine");
    // The same bytes cut short by one are refused.
    EXPECT_EQ(AudioUnitSetProperty(same, kAUPropertyClassInfo, kAUScopeGlobal, 0, state.data(),
                                   uint32_t(state.size() - 1)),
              kAUErrInvalidPropertyValue);
    EXPECT_EQ(CloseComponent(same), kAUNoErr);

    ComponentDescription other = CTestEffect::kDescription;
    // A different subtype makes the saved state belong to another unit, so it is refused and the
    // preset name stays as it was.
    other.uSubtype += 1;
    ComponentInstance stranger = nullptr;
    ASSERT_EQ(OpenComponent(&CTestEffect::Entry, other, &stranger), kAUNoErr);
    EXPECT_EQ(AudioUnitSetProperty(stranger, kAUPropertyClassInfo, kAUScopeGlobal, 0, state.data(),
                                   uint32_t(state.size())),
              kAUErrInvalidPropertyValue);
    ASSERT_EQ(GetPropertyValue(stranger, kAUPropertyPresentPreset, kAUScopeGlobal, 0, preset), kAUNoErr);
    EXPECT_STRNE(preset.szName, "Mine");
    EXPECT_EQ(CloseComponent(stranger), kAUNoErr);

    // A host buffer too small for the state gets an error, not a cut state.
    uint32_t cb = uint32_t(state.size() - 1);
    std::vector<uint8_t> small(cb);
    EXPECT_EQ(AudioUnitGetProperty(m_unit, kAUPropertyClassInfo, kAUScopeGlobal, 0, small.data(), &cb),
              kAUErrBadPropertySize);
}

TEST_F(UnitDispatchTest, MidiIsMaskedAndSortedByKind)
{
    struct Case
    {
        uint32_t uStatus, uData1, uData2;
        // What the effect records: kind, channel, data 1, data 2 and the frame offset.
        std::array<uint32_t, 5> expected;
    };
    // The low nibble of the status is the channel; for example 0x93 becomes kind 0x90 on channel
    // 3.
    const Case cases[] = {
        {0x93, 60, 100, {0x90, 3, 60, 100, 5}},
        {0x8F, 0xFF, 0x80, {0x80, 15, 0x7F, 0, 5}},  // data bytes masked to 7 bits
        {0xA0, 1, 2, {0xA0, 0, 1, 2, 5}},
        {0xB1, 7, 127, {0xB0, 1, 7, 127, 5}},
        {0xD2, 0x45, 9, {0xD0, 2, 0x45, 0, 5}},
        {0xE0, 0x7F, 0x40, {0xE0, 0, 0x7F, 0x40, 5}},
    };
    for (const Case& c : cases)
    {
        m_pEffect->m_midi.clear();
        EXPECT_EQ(MusicDeviceMIDIEvent(m_unit, c.uStatus, c.uData1, c.uData2, 5), kAUNoErr);
        ASSERT_EQ(m_pEffect->m_midi.size(), 1u) << std::hex << c.uStatus;
        EXPECT_EQ(m_pEffect->m_midi[0], c.expected);
    }
    m_pEffect->m_midi.clear();
    EXPECT_EQ(MusicDeviceMIDIEvent(m_unit, 0xC0, 5, 0, 0), kAUNoErr);  // program change
    EXPECT_EQ(MusicDeviceMIDIEvent(m_unit, 0xF0, 1, 2, 0), kAUNoErr);  // system
    EXPECT_NE(MusicDeviceMIDIEvent(m_unit, 0x40, 1, 2, 0), kAUNoErr);  // not a status byte
    // 0x190 does not fit in a status byte.
    EXPECT_NE(MusicDeviceMIDIEvent(m_unit, 0x190, 1, 2, 0), kAUNoErr);
    EXPECT_TRUE(m_pEffect->m_midi.empty());
}

TEST_F(UnitDispatchTest, HostCallbacksAnswerOnlyWhenGiven)
{
    double dBeat = -1.0, dTempo = -1.0;
    // No callbacks set yet, so the effect gets the no-callback result.
    EXPECT_EQ(m_pEffect->CallHostBeatAndTempo(&dBeat, &dTempo), kAUErrNoHostCallback);
    HostCallbackInfo callbacks{};
    // The user pointer is passed along, but this callback ignores it.
    callbacks.pUserData = &dTempo;
    callbacks.pfnBeatAndTempo = [](void* pUser, double* pdBeat, double* pdTempo) -> OSStatus {
        *pdBeat = 3.5;
        *pdTempo = 97.0;
        return kAUNoErr;
    };
    ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertyHostCallbacks, kAUScopeGlobal, 0, callbacks), kAUNoErr);
    EXPECT_EQ(m_pEffect->CallHostBeatAndTempo(&dBeat, &dTempo), kAUNoErr);
    EXPECT_EQ(dBeat, 3.5);
    EXPECT_EQ(dTempo, 97.0);
    uint32_t bPlaying = 0;
    double dSample = 0.0;
    // Only beat and tempo was given; the other pointers stay null from the {} start, so transport
    // state still reports no callback.
    EXPECT_EQ(m_pEffect->CallHostTransportState(&bPlaying, &dSample), kAUErrNoHostCallback);
}

namespace
{
class CTestView : public AUCarbonViewBase
{
public:
    // Records itself so the test can reach the object that the component open built.
    explicit CTestView(ComponentInstance instance) : AUCarbonViewBase(instance, 0.1f) { s_pLast = this; }
    // Keeps the position it was given and sizes the host pane to 40 by 30.
    OSStatus CreateUI(float fX, float fY) override
    {
        m_fX = fX;
        m_fY = fY;
        SizeControl(GetCarbonPane(), 40, 30);
        return kAUNoErr;
    }
    // Sends every selector to the shared entry-point dispatcher for this view type.
    static OSStatus Entry(ComponentParameters* pParams, void* pStorage)
    {
        return ComponentEntryPoint<CTestView>::Dispatch(pParams, pStorage);
    }
    static inline CTestView* s_pLast = nullptr;
    float m_fX = 0.0f, m_fY = 0.0f;
};
}

TEST(ViewDispatch, CreateGivesTheUnitAndPaneAndTheListenerGetsEvents)
{
    ComponentInstance view = nullptr;
    // The view opens with an empty description.
    ASSERT_EQ(OpenComponent(&CTestView::Entry, ComponentDescription{}, &view), kAUNoErr);
    ComponentInstanceRecord unit{};
    int cSized = 0;
    // The pane's resize callback counts its calls through the user pointer.
    HostPane pane{0, 0, 0, [](HostPane*, void* pUser) { ++*static_cast<int*>(pUser); }, &cSized};
    // A null unit is refused before any UI is built.
    EXPECT_EQ(AUViewCreate(view, nullptr, &pane, 0, 0), kAUErrNullArgument);
    ASSERT_EQ(AUViewCreate(view, &unit, &pane, 12.0f, 7.0f), kAUNoErr);
    CTestView* pView = CTestView::s_pLast;
    EXPECT_EQ(pView->GetEditAudioUnit(), &unit);
    EXPECT_EQ(pView->m_fX, 12.0f);
    EXPECT_EQ(pView->m_fY, 7.0f);
    EXPECT_EQ(pane.iWidth, 40);
    EXPECT_EQ(pane.iHeight, 30);
    // CreateUI's single SizeControl call reaches the pane's callback exactly once.
    EXPECT_EQ(cSized, 1);

    AudioUnitParameter parameter{&unit, 4, kAUScopeGlobal, 0};
    pView->TellListener(parameter, kAUViewEventMouseDownInControl, nullptr);  // no listener: nothing
    std::vector<std::pair<int32_t, uint32_t>> events;
    ASSERT_EQ(AUViewSetEventListener(
                  view,
                  [](void* pUser, void* pUnit, const AudioUnitParameter* p, int32_t iEvent, const void*) {
                      // Keeps each event's kind and parameter id.
                      static_cast<decltype(events)*>(pUser)->push_back({iEvent, p->uId});
                  },
                  &events),
              kAUNoErr);
    pView->TellListener(parameter, kAUViewEventMouseUpInControl, nullptr);
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, uint32_t>>{{kAUViewEventMouseUpInControl, 4}}));
    EXPECT_EQ(CloseComponent(view), kAUNoErr);
}

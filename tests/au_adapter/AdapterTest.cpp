// The adapter over a recording core: how the host's buffer lists reach the
// core's channels, the MIDI the core is handed, the play head it reads, and
// when it is prepared.
#include "au_layer/AUTestHost.h"

#include "Velto/audiounit/AUEntryPoints.h"
#include "Velto/audiounit/JuceAU.h"
#include "support/NullProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
// Tests the adapter by opening the plugin through its Audio Unit entry point, which builds its
// core with createPluginFilter. Every unit here therefore runs a CRecordingCore, which stores
// itself in s_pLast when built. The core logs each prepare, release, reset and block, copies the
// MIDI and play-head position it is handed, and overwrites its buffer with a known function of the
// input, so a test can tell which host channel reached which core channel. Open sets both stream
// formats, the maximum frames and the input callback before a test initialises and renders.
// TearDown closes any unit still open, so a test that closes one itself must null m_unit.
struct Preparation
{
    double dSampleRate;
    int cBlock;
    // Channel counts are read from the core inside prepareToPlay, so they show the layout the
    // adapter had set by the time it prepared.
    int cInputs;
    int cOutputs;
};

struct MidiEvent
{
    std::vector<uint8_t> bytes;
    // Position of the event within its block, in samples, as the MidiBuffer gave it.
    int iOffset;
};

// A parameter of the recording core, named and flagged as a test needs.
class CFlaggedParameter : public juce::AudioProcessorParameter
{
public:
    CFlaggedParameter(juce::String strName, bool bAutomatable, bool bMeta)
        : m_strName(std::move(strName)), m_bAutomatable(bAutomatable), m_bMeta(bMeta)
    {
    }
    float getValue() const override { return m_fValue; }
    void setValue(float fValue) override { m_fValue = fValue; }
    float getDefaultValue() const override { return 0.0f; }
    // Cuts the name to cchMaximum characters with substring, so the caller's limit is counted in
    // characters rather than bytes.
    juce::String getName(int cchMaximum) const override { return m_strName.substring(0, cchMaximum); }
    juce::String getLabel() const override { return {}; }
    float getValueForText(const juce::String&) const override { return 0.0f; }
    bool isAutomatable() const override { return m_bAutomatable; }
    bool isMetaParameter() const override { return m_bMeta; }

private:
    juce::String m_strName;
    bool m_bAutomatable;
    bool m_bMeta;
    float m_fValue = 0.0f;
};

// Name, automatable, meta, unit label, curve name of each parameter.
struct ParameterShape
{
    const char* szName;
    bool bAutomatable;
    bool bMeta;
    const char* szUnit;
    const char* szCurve;
};

// Indexed by parameter number: the constructor adds one parameter per row in order, and the
// unit-label and curve overrides read the same row, so the row order is the parameter order the
// flags test checks.
const ParameterShape krgParameterShapes[] = {
    {"Plain", true, false, "", "linear"},
    {"", true, false, "Hertz", "squareroot"},
    {"Fixed", false, false, "semitones", "cuberoot"},
    {"Macro", true, true, "furlongs", "described"},
    // 50 ASCII bytes, then a two-byte character across the C name's end.
    {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\xC3\xA9Z", true, false, "Cents", "enum"},
};

// Output channel c of a block: twice input c plus c for the core's inputs,
// 5 + c for the rest.
class CRecordingCore : public CNullProcessor<CQELAudioProcessor>
{
public:
    // The core built most recently; the fixture reads it straight after OpenComponent, so opening
    // another unit later replaces it. It owns nothing.
    static inline CRecordingCore* s_pLast = nullptr;
    CRecordingCore()
    {
        s_pLast = this;
        for (const ParameterShape& shape : krgParameterShapes)
            addParameter(new CFlaggedParameter(juce::String::fromUTF8(shape.szName), shape.bAutomatable, shape.bMeta));
    }

    // iIndex goes into the table unchecked, so only indices 0 to 4 are valid.
    juce::String getParameterUnitLabel(int iIndex) override { return krgParameterShapes[iIndex].szUnit; }
    void getParameterCurveName(int iIndex, char szName[32]) override
    {
        // Every curve name in the table is shorter than 31 bytes, so strncpy also writes the
        // terminating zero.
        std::strncpy(szName, krgParameterShapes[iIndex].szCurve, 31);
    }

    void prepareToPlay(double dSampleRate, int cBlock) override
    {
        // One entry per call, so a test can tell an extra prepare from a missing one.
        m_vPrepared.push_back({dSampleRate, cBlock, getTotalNumInputChannels(), getTotalNumOutputChannels()});
    }
    void releaseResources() override { ++m_cReleased; }
    void reset() override { ++m_cReset; }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++m_cBlocks;
        std::vector<MidiEvent> events;
        // The event bytes are copied out because the MidiBuffer only lends them for this call.
        for (const auto metadata : midi)
            events.push_back({std::vector<uint8_t>(metadata.data, metadata.data + metadata.numBytes),
                              metadata.samplePosition});
        m_vMidiBlocks.push_back(std::move(events));
        // With no play head the previous position stays, so m_lastPosition is only fresh for a
        // block where the adapter supplied one.
        if (auto* pPlayHead = getPlayHead())
            m_lastPosition = pPlayHead->getPosition();
        const int cInputs = getTotalNumInputChannels();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                float& fSample = buffer.getWritePointer(c)[i];
                // Example: with two inputs, channel 1 holding 1001 becomes 2 * 1001 + 1 = 2003;
                // with one input, channel 1 is not an input and becomes 5 + 1 = 6 whatever it
                // held.
                fSample = c < cInputs ? 2.0f * fSample + float(c) : 5.0f + float(c);
            }
    }
    using CNullProcessor::processBlock;

    std::vector<Preparation> m_vPrepared;
    int m_cReleased = 0;
    int m_cReset = 0;
    int m_cBlocks = 0;
    std::vector<std::vector<MidiEvent>> m_vMidiBlocks;
    // Empty until the first block that had a play head.
    juce::Optional<juce::AudioPlayHead::PositionInfo> m_lastPosition;
};

class AdapterTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_unit != nullptr)
        {
            EXPECT_EQ(CloseComponent(m_unit), kAUNoErr);
        }
    }

    // Steps run in this order on a fresh unit: open, input and output formats at 44100 Hz with the
    // same interleaving, maximum frames, then the input callback reading m_input. A test may
    // override any of them before AudioUnitInitialize.
    void Open(uint32_t cInputs, uint32_t cOutputs, bool bInterleaved, uint32_t cMaxFrames = kcAUDefaultMaxFrames)
    {
        ASSERT_EQ(OpenComponent(&VeltoAUEntry, kJuceAUDescription, &m_unit), kAUNoErr);
        m_pCore = CRecordingCore::s_pLast;
        ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeInput, 0,
                                   AUStreamFormat{44100.0, cInputs, bInterleaved ? 1u : 0u}),
                  kAUNoErr);
        ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeOutput, 0,
                                   AUStreamFormat{44100.0, cOutputs, bInterleaved ? 1u : 0u}),
                  kAUNoErr);
        ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertyMaximumFramesPerSlice, kAUScopeGlobal, 0, cMaxFrames), kAUNoErr);
        ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertySetRenderCallback, kAUScopeInput, 0,
                                   AURenderCallbackInfo{&CInputSignal::Render, &m_input}),
                  kAUNoErr);
    }

    OSStatus Render(CHostBuffers& output, uint32_t cFrames, const SMPTETime& smpte = SMPTETime{})
    {
        // Repoints the list at the object's own buffers for cFrames, undoing anything a unit or
        // callback wrote into the pointers on an earlier render.
        output.Rebuild(cFrames);
        // Starts with the silence flag set so the check below proves the unit cleared it for a
        // rendered block.
        uint32_t uFlags = kAURenderOutputIsSilence;
        // Sample time 0 on every call; only the SMPTE part varies between renders.
        AudioTimeStamp timeStamp = MakeTimeStamp(0.0);
        timeStamp.smpte = smpte;
        OSStatus result = AudioUnitRender(m_unit, &uFlags, &timeStamp, 0, cFrames, output.List());
        EXPECT_EQ(uFlags & kAURenderOutputIsSilence, 0u);
        return result;
    }

    ComponentInstance m_unit = nullptr;
    CRecordingCore* m_pCore = nullptr;
    CInputSignal m_input;
};
}

// The JUCE factory the adapter calls for its core; returning the recording core here makes each
// unit opened in these tests one the fixture can inspect.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CRecordingCore();
}

TEST_F(AdapterTest, BufferListsReachTheCoresChannelsInEveryLayout)
{
    struct Case
    {
        uint32_t cInputs, cOutputs;
        bool bInterleaved;
    };
    // Mono and stereo with equal counts, and mono into stereo, each both planar and interleaved,
    // at 1, 7 and the maximum 512 frames.
    for (Case c : {Case{1, 1, false}, Case{1, 2, false}, Case{2, 2, false}, Case{1, 1, true}, Case{1, 2, true},
                   Case{2, 2, true}})
        for (uint32_t cFrames : {1u, 7u, 512u})
        {
            SCOPED_TRACE(testing::Message() << c.cInputs << " in, " << c.cOutputs << " out, interleaved "
                                            << c.bInterleaved << ", " << cFrames << " frames");
            // A fresh signal each case so its position starts at frame 0.
            m_input = CInputSignal{};
            m_input.bDistinctChannels = true;
            for (uint32_t i = 0; i < cFrames; ++i)
                m_input.samples.push_back(float(i + 1));
            // A new unit per case, so each layout is prepared exactly once.
            Open(c.cInputs, c.cOutputs, c.bInterleaved, 512);
            ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
            ASSERT_EQ(m_pCore->m_vPrepared.size(), 1u);
            EXPECT_EQ(m_pCore->m_vPrepared[0].cInputs, int(c.cInputs));
            EXPECT_EQ(m_pCore->m_vPrepared[0].cOutputs, int(c.cOutputs));
            CHostBuffers output(c.cOutputs, c.bInterleaved, cFrames);
            ASSERT_EQ(Render(output, cFrames), kAUNoErr);
            for (uint32_t ch = 0; ch < c.cOutputs; ++ch)
                for (uint32_t i = 0; i < cFrames; ++i)
                {
                    // The input callback adds 1000 times buffer plus channel index, which is the
                    // channel number in both layouts. Example: channel 1, frame 0 reads 1001, so
                    // two inputs give 2003 and one input gives 6.
                    const float fInput = float(i + 1) + 1000.0f * float(ch);
                    const float fExpected = ch < c.cInputs ? 2.0f * fInput + float(ch) : 5.0f + float(ch);
                    ASSERT_EQ(output.Sample(ch, i), fExpected) << "channel " << ch << " frame " << i;
                }
            // Closed here and nulled below so TearDown does not close it a second time.
            EXPECT_EQ(CloseComponent(m_unit), kAUNoErr);
            m_unit = nullptr;
        }
}

TEST_F(AdapterTest, AHostRenderingInPlaceGetsTheSameResult)
{
    Open(2, 2, false);
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
    CHostBuffers output(2, false, 16);
    // The input callback writes into the output buffers and points the input there.
    struct InPlace
    {
        CHostBuffers* pOutput;
    } inPlace{&output};
    // A capture-free lambda converts to the plain function pointer the callback info holds.
    auto render = [](void* pUser, uint32_t*, const AudioTimeStamp*, uint32_t, uint32_t cFrames,
                     AudioBufferList* pData) -> OSStatus {
        CHostBuffers& out = *static_cast<InPlace*>(pUser)->pOutput;
        for (uint32_t c = 0; c < 2; ++c)
        {
            for (uint32_t i = 0; i < cFrames; ++i)
                out.Sample(c, i) = float(10 * c + i);
            // After this the input list points into the output buffers, so the core's input and
            // output share memory; channel 1, frame 3 holds 13 and must come out as 2 * 13 + 1 =
            // 27.
            pData->rgBuffers[c].pData = out.List()->rgBuffers[c].pData;
        }
        return kAUNoErr;
    };
    ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertySetRenderCallback, kAUScopeInput, 0,
                               AURenderCallbackInfo{render, &inPlace}),
              kAUNoErr);
    ASSERT_EQ(Render(output, 16), kAUNoErr);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ(output.Sample(c, i), 2.0f * float(10 * c + i) + float(c));
}

TEST_F(AdapterTest, ASuspendedCoreGivesSilence)
{
    Open(2, 2, false);
    m_input.samples.assign(64, 0.5f);
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
    // Suspended after initialising, so preparation has happened and only processing is off.
    m_pCore->suspendProcessing(true);
    CHostBuffers output(2, false, 64);
    // A non-zero sample at the very end proves the adapter writes zeros over the whole host buffer
    // rather than leaving what was there.
    output.Sample(1, 63) = 9.0f;
    ASSERT_EQ(Render(output, 64), kAUNoErr);
    // The core is never called while suspended.
    EXPECT_EQ(m_pCore->m_cBlocks, 0);
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < 64; ++i)
            ASSERT_EQ(output.Sample(c, i), 0.0f);
}

TEST_F(AdapterTest, PreparedAtInitialisationAndAtAResetAfterCleanup)
{
    Open(1, 2, false, 300);
    // Output rate raised after Open's 44100; preparation must take 96000 from the output and the
    // 300 maximum frames as the block size.
    ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertyStreamFormat, kAUScopeOutput, 0, AUStreamFormat{96000.0, 2, 0}),
              kAUNoErr);
    // The instance's storage holds the component as a ComponentBase, which is downcast to reach
    // the adapter's IsPrepared.
    auto* pAdapter = static_cast<JuceAU*>(static_cast<ComponentBase*>(m_unit->pStorage));
    EXPECT_FALSE(pAdapter->IsPrepared());
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
    ASSERT_EQ(m_pCore->m_vPrepared.size(), 1u);
    EXPECT_EQ(m_pCore->m_vPrepared[0].dSampleRate, 96000.0);
    EXPECT_EQ(m_pCore->m_vPrepared[0].cBlock, 300);
    EXPECT_EQ(m_pCore->getSampleRate(), 96000.0);
    EXPECT_EQ(m_pCore->getBlockSize(), 300);

    ASSERT_EQ(AudioUnitReset(m_unit, kAUScopeGlobal, 0), kAUNoErr);  // prepared already
    EXPECT_EQ(m_pCore->m_vPrepared.size(), 1u);
    EXPECT_EQ(m_pCore->m_cReset, 1);

    // Uninitialising releases the core and clears the prepared state, so the next reset must
    // prepare again before resetting.
    ASSERT_EQ(AudioUnitUninitialize(m_unit), kAUNoErr);
    EXPECT_EQ(m_pCore->m_cReleased, 1);
    EXPECT_FALSE(pAdapter->IsPrepared());
    ASSERT_EQ(AudioUnitReset(m_unit, kAUScopeGlobal, 0), kAUNoErr);
    // The second preparation comes from the reset, not from an initialise.
    EXPECT_EQ(m_pCore->m_vPrepared.size(), 2u);
    EXPECT_TRUE(pAdapter->IsPrepared());
    EXPECT_EQ(m_pCore->m_cReset, 2);
}

TEST_F(AdapterTest, MidiEventsReachTheNextBlockOnly)
{
    Open(2, 2, false);
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
    struct Case
    {
        uint32_t uStatus, uData1, uData2, uOffset;
        std::vector<uint8_t> bytes;
    };
    // Status, data 1, data 2, offset, then the bytes the core should see. Channel pressure 0xD3
    // carries two bytes, so its data 2 is dropped; offsets rise within the 16-frame block.
    const Case cases[] = {
        {0x90, 60, 100, 0, {0x90, 60, 100}}, {0x85, 61, 0x7F, 3, {0x85, 61, 0x7F}},
        {0xB2, 7, 99, 5, {0xB2, 7, 99}},     {0xE0, 0x7F, 0x40, 8, {0xE0, 0x7F, 0x40}},
        {0xD3, 42, 0, 9, {0xD3, 42}},        {0xAF, 64, 1, 15, {0xAF, 64, 1}},
    };
    for (const Case& c : cases)
        ASSERT_EQ(MusicDeviceMIDIEvent(m_unit, c.uStatus, c.uData1, c.uData2, c.uOffset), kAUNoErr);
    EXPECT_EQ(MusicDeviceMIDIEvent(m_unit, 0xC0, 3, 0, 0), kAUNoErr);  // program change: not for the core
    CHostBuffers output(2, false, 16);
    ASSERT_EQ(Render(output, 16), kAUNoErr);
    // A second render with no new events must hand the core an empty list, showing each event is
    // consumed by one block.
    ASSERT_EQ(Render(output, 16), kAUNoErr);
    ASSERT_EQ(m_pCore->m_vMidiBlocks.size(), 2u);
    const auto& first = m_pCore->m_vMidiBlocks[0];
    // Six events expected, so the program change is absent.
    ASSERT_EQ(first.size(), std::size(cases));
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(first[i].bytes, cases[i].bytes) << i;
        EXPECT_EQ(first[i].iOffset, int(cases[i].uOffset)) << i;
    }
    EXPECT_TRUE(m_pCore->m_vMidiBlocks[1].empty());
}

TEST_F(AdapterTest, MidiFromAnotherThreadArrivesWholeAndInOrder)
{
    Open(2, 2, false);
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
    // 60000 fits the 18 bits the packing uses: 4 in the channel, 7 in each data byte.
    const int kcEvents = 60000;
    std::atomic<bool> bSending{true};
    std::thread sender([&] {
        // Each event carries its number in its channel and data bytes; all at
        // the block's start, where a block keeps them in their order.
        for (int k = 0; k < kcEvents; ++k)
            MusicDeviceMIDIEvent(m_unit, 0x90u | uint32_t((k >> 14) & 0x0F), uint32_t(k & 0x7F),
                                 uint32_t((k >> 7) & 0x7F), 0);
        bSending = false;
    });
    CHostBuffers output(2, false, 64);
    // Renders run while the sender is still queueing, so events arrive between blocks; the render
    // after join collects any queued after the loop's last block.
    while (bSending)
        ASSERT_EQ(Render(output, 64), kAUNoErr);
    sender.join();
    ASSERT_EQ(Render(output, 64), kAUNoErr);

    // Counts up across all blocks in order, so a missing, repeated or reordered event breaks the
    // sequence.
    int iNext = 0;
    for (const auto& block : m_pCore->m_vMidiBlocks)
        for (const MidiEvent& event : block)
        {
            ASSERT_EQ(event.bytes.size(), 3u);
            // Reverses the sender's packing. Example: 20000 is sent as channel 1, data 1 of 32,
            // data 2 of 28, and (1 << 14) | (28 << 7) | 32 = 20000.
            const int k = ((event.bytes[0] & 0x0F) << 14) | (event.bytes[2] << 7) | event.bytes[1];
            ASSERT_EQ(event.bytes[0] & 0xF0, 0x90);
            ASSERT_EQ(k, iNext) << "an event lost, repeated or torn";
            ++iNext;
        }
    EXPECT_EQ(iNext, kcEvents);
}

namespace
{
// Host callbacks that always fill in fixed values and return result, so a test can show the
// adapter drops the values when a callback reports failure.
struct HostTimeLine
{
    OSStatus result = kAUNoErr;
    static OSStatus BeatAndTempo(void* pUser, double* pdBeat, double* pdTempo)
    {
        *pdBeat = 12.5;
        *pdTempo = 133.0;
        return static_cast<HostTimeLine*>(pUser)->result;
    }
    static OSStatus MusicalTime(void* pUser, float* pfNumerator, uint32_t* puDenominator, double* pdDownBeat)
    {
        *pfNumerator = 7.0f;
        *puDenominator = 8;
        *pdDownBeat = 10.0;
        return static_cast<HostTimeLine*>(pUser)->result;
    }
    static OSStatus Transport(void* pUser, uint32_t* pbPlaying, double* pdSample)
    {
        *pbPlaying = 1;
        *pdSample = 88200.0;
        return static_cast<HostTimeLine*>(pUser)->result;
    }
};
}

TEST_F(AdapterTest, ThePlayHeadReadsTheHostsCallbacks)
{
    Open(2, 2, false);
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
    CHostBuffers output(2, false, 8);
    HostTimeLine timeLine;
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        // No callbacks, working ones, failing ones.
        const bool bAnswered = iRound == 1;
        // Round 0 sets no callbacks; rounds 1 and 2 install the same callbacks, answering success
        // and then -1.
        if (iRound > 0)
        {
            timeLine.result = bAnswered ? kAUNoErr : -1;
            HostCallbackInfo callbacks{&timeLine, &HostTimeLine::BeatAndTempo, &HostTimeLine::MusicalTime,
                                       &HostTimeLine::Transport};
            ASSERT_EQ(SetPropertyValue(m_unit, kAUPropertyHostCallbacks, kAUScopeGlobal, 0, callbacks), kAUNoErr);
        }
        ASSERT_EQ(Render(output, 8), kAUNoErr);
        ASSERT_TRUE(m_pCore->m_lastPosition.hasValue());
        const auto& position = *m_pCore->m_lastPosition;
        SCOPED_TRACE(iRound);
        // Unanswered rounds still give values, as zeros, so the adapter fills every field whether
        // or not the host answered.
        EXPECT_EQ(*position.getBpm(), bAnswered ? 133.0 : 0.0);
        EXPECT_EQ(*position.getPpqPosition(), bAnswered ? 12.5 : 0.0);
        EXPECT_EQ(position.getTimeSignature()->numerator, bAnswered ? 7 : 0);
        EXPECT_EQ(position.getTimeSignature()->denominator, bAnswered ? 8 : 0);
        EXPECT_EQ(*position.getPpqPositionOfLastBarStart(), bAnswered ? 10.0 : 0.0);
        EXPECT_EQ(position.getIsPlaying(), bAnswered);
        // 88200 samples at the 44100 Hz rate set in Open is 2.0 seconds.
        EXPECT_EQ(*position.getTimeInSeconds(), bAnswered ? 2.0 : 0.0);
        EXPECT_EQ(*position.getEditOriginTime(), 0.0);
        EXPECT_FALSE(position.getIsRecording());
    }
}

TEST_F(AdapterTest, TheFrameRateFollowsTheTimeStampsSmpteType)
{
    Open(2, 2, false);
    ASSERT_EQ(AudioUnitInitialize(m_unit), kAUNoErr);
    CHostBuffers output(2, false, 8);
    using FrameRate = juce::AudioPlayHead::FrameRate;
    struct Case
    {
        uint32_t uType;
        juce::Optional<FrameRate> expected;
    };
    // Types 6 and 99 match no listed type and must leave the frame rate empty.
    const Case cases[] = {
        {kSMPTE24, FrameRate().withBaseRate(24)},
        {kSMPTE25, FrameRate().withBaseRate(25)},
        {kSMPTE30Drop, FrameRate().withBaseRate(30).withDrop()},
        {kSMPTE30, FrameRate().withBaseRate(30)},
        {kSMPTE2997, FrameRate().withBaseRate(30).withPullDown()},
        {kSMPTE2997Drop, FrameRate().withBaseRate(30).withPullDown().withDrop()},
        {6, {}},
        {99, {}},
    };
    for (const Case& c : cases)
    {
        SMPTETime smpte{};
        smpte.uType = c.uType;
        ASSERT_EQ(Render(output, 8, smpte), kAUNoErr);
        // Each render replaces the position, so each case reads its own block's frame rate.
        EXPECT_EQ(m_pCore->m_lastPosition->getFrameRate(), c.expected) << c.uType;
    }
}

TEST_F(AdapterTest, ParameterFlagsAndUnitsFollowNamesCurvesAndLabels)
{
    Open(2, 2, false);
    struct Expected
    {
        uint32_t uFlags;
        uint32_t uUnit;
        const char* szUnitName;
        const char* szCName;
    };
    const uint32_t kuBase = 0xC8000000u;
    // Each row matches the same row of krgParameterShapes. The unnamed Hertz row gives an empty C
    // name; only the custom unit carries its label as unit name; the last C name keeps the 50
    // ASCII bytes and drops the character crossing its end, and the Z after it, rather than
    // splitting it.
    const Expected expected[] = {
        {kuBase, kAUUnitGeneric, "", "Plain"},
        {kuBase | 0x01000000u | 0x00020000u, kAUUnitHertz, "", ""},
        {kuBase | 0x01000000u | 0x00030000u, kAUUnitRelativeSemiTones, "", "Fixed"},
        {kuBase | 0x10000000u, kAUUnitCustom, "furlongs", "Macro"},
        {kuBase, kAUUnitIndexed, "", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    };
    for (uint32_t i = 0; i < std::size(expected); ++i)
    {
        AudioUnitParameterInfo info{};
        // The element selects the parameter by index.
        ASSERT_EQ(GetPropertyValue(m_unit, kAUPropertyParameterInfo, kAUScopeGlobal, i, info), kAUNoErr);
        EXPECT_EQ(info.uFlags, expected[i].uFlags) << i;
        EXPECT_EQ(info.uUnit, expected[i].uUnit) << i;
        EXPECT_STREQ(info.szUnitName, expected[i].szUnitName) << i;
        EXPECT_STREQ(info.szCName, expected[i].szCName) << i;
    }
    AudioUnitParameterInfo info{};
    ASSERT_EQ(GetPropertyValue(m_unit, kAUPropertyParameterInfo, kAUScopeGlobal, 4, info), kAUNoErr);
    EXPECT_STREQ(info.szName, krgParameterShapes[4].szName);  // the full name is kept whole
}

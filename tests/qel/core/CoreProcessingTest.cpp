// Block processing: preparation, MIDI to the process, the controller map and
// MIDI learn, program changes, channel bounds and the free-running position.
#include "CoreFixture.h"

#include <cmath>
#include <iterator>

namespace
{
class ProcessingFixture : public CoreFixture
{
protected:
    ProcessingFixture() : m_pCore(MakeCore()), m_Buffer(2, 256)
    {
        m_Buffer.clear();
    }

    CQELProcess& Recorded() { return m_pCore->GetProcess(); }

    void Run(const std::vector<std::pair<juce::MidiMessage, int>>& vMessages)
    {
        juce::MidiBuffer midi;
        for (const auto& message : vMessages)
            midi.addEvent(message.first, message.second);
        Process(*m_pCore, m_Buffer, midi);
    }

    std::unique_ptr<CQELCore> m_pCore;
    juce::AudioBuffer<float> m_Buffer;
};
}

TEST_F(ProcessingFixture, BlocksOutsidePreparationAreLeftUntouched)
{
    m_Buffer.setSample(0, 3, 0.25f);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
    Process(*m_pCore, m_Buffer, midi);
    m_pCore->prepareToPlay(48000.0, 256);
    m_pCore->releaseResources();
    Process(*m_pCore, m_Buffer, midi);
    EXPECT_EQ(1, midi.getNumEvents());
    EXPECT_EQ(0.25f, m_Buffer.getSample(0, 3));
    EXPECT_TRUE(Recorded().CallsOf("NoteOn").empty());
    const auto vConfigurations = Recorded().CallsOf("SetChannelConfiguration");
    ASSERT_EQ(1u, vConfigurations.size());
    EXPECT_EQ(2, vConfigurations[0].iFirst);
    EXPECT_EQ(2, vConfigurations[0].iSecond);
}

// Every kind of message, its hook, its value and its offset rounded down to
// the granularity of 16 samples.
TEST_F(ProcessingFixture, MidiReachesTheProcessInOrder)
{
    m_pCore->prepareToPlay(48000.0, 256);
    Run({{juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 15},
         {juce::MidiMessage::noteOn(2, 61, static_cast<juce::uint8>(0)), 16},
         {juce::MidiMessage::pitchWheel(1, 0), 40},
         {juce::MidiMessage::aftertouchChange(1, 62, 127), 47},
         {juce::MidiMessage::controllerEvent(3, 7, 127), 48},
         {juce::MidiMessage::channelPressureChange(1, 64), 100}});
    const std::vector<ProcessCall> vCalls = Recorded().m_vCalls;
    std::vector<std::string> vHooks;
    for (const ProcessCall& call : vCalls)
        vHooks.push_back(call.strHook);
    EXPECT_EQ((std::vector<std::string>{"SetChannelConfiguration", "PreProcessBlock", "NoteOn", "NoteOff",
                                        "ControllerChanged", "NoteControllerChanged", "ControllerChanged",
                                        "ControllerChanged"}),
              vHooks);
    ASSERT_EQ(8u, vCalls.size());
    EXPECT_EQ(0, vCalls[2].iOffset);
    EXPECT_EQ(100, vCalls[2].iSecond);
    EXPECT_EQ(16, vCalls[3].iOffset);
    EXPECT_EQ(61, vCalls[3].iFirst);
    EXPECT_EQ(1000, vCalls[4].iFirst);
    EXPECT_EQ(-1.0f, vCalls[4].fValue);
    EXPECT_EQ(1002, vCalls[5].iFirst);
    EXPECT_EQ(62, vCalls[5].iSecond);
    EXPECT_EQ(1.0f, vCalls[5].fValue);
    EXPECT_EQ(32, vCalls[5].iOffset);
    EXPECT_EQ(7, vCalls[6].iFirst);
    EXPECT_EQ(48, vCalls[6].iOffset);
    EXPECT_EQ(1001, vCalls[7].iFirst);
    EXPECT_FLOAT_EQ(64.0f / 127.0f, vCalls[7].fValue);
    EXPECT_EQ(96, vCalls[7].iOffset);
}

// Note on, pedal down, note off, pedal up: the note ends at the pedal's offset.
TEST_F(ProcessingFixture, SustainPedalHoldsNoteOffsUntilReleased)
{
    m_pCore->prepareToPlay(48000.0, 256);
    Run({{juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(90)), 0},
         {juce::MidiMessage::controllerEvent(1, 64, 64), 16},
         {juce::MidiMessage::noteOff(1, 60), 32},
         {juce::MidiMessage::controllerEvent(1, 64, 63), 160}});
    const auto vOffs = Recorded().CallsOf("NoteOff");
    ASSERT_EQ(1u, vOffs.size());
    EXPECT_EQ(160, vOffs[0].iOffset);
    EXPECT_EQ(60, vOffs[0].iFirst);
    // The pedal is a controller like any other as well.
    EXPECT_EQ(2u, Recorded().CallsOf("ControllerChanged").size());
}

// A note that ends again and again under the pedal is held once: releasing
// the pedal ends each note once, in the order the notes first ended.
TEST_F(ProcessingFixture, SustainPedalHoldsEachNoteOnce)
{
    m_pCore->prepareToPlay(48000.0, 256);
    std::vector<std::pair<juce::MidiMessage, int>> vMessages = {{juce::MidiMessage::controllerEvent(1, 64, 127), 0}};
    for (int i = 0; i < 300; ++i)
    {
        const int iNote = i % 3 == 0 ? 72 : (i % 3 == 1 ? 60 : 67);
        vMessages.push_back({juce::MidiMessage::noteOn(1, iNote, static_cast<juce::uint8>(90)), 16});
        vMessages.push_back({juce::MidiMessage::noteOff(1, iNote), 16});
    }
    Run(vMessages);
    EXPECT_TRUE(Recorded().CallsOf("NoteOff").empty());
    Run({{juce::MidiMessage::controllerEvent(1, 64, 0), 48}});
    std::vector<int> vEnded;
    for (const ProcessCall& call : Recorded().CallsOf("NoteOff"))
        vEnded.push_back(call.iFirst);
    EXPECT_EQ((std::vector<int>{72, 60, 67}), vEnded);
    // Once released, nothing is held any longer.
    Run({{juce::MidiMessage::controllerEvent(1, 64, 127), 0}, {juce::MidiMessage::controllerEvent(1, 64, 0), 32}});
    EXPECT_EQ(3u, Recorded().CallsOf("NoteOff").size());
}

TEST_F(ProcessingFixture, ProgramChangeWrapsAtTheSlotCount)
{
    m_pCore->prepareToPlay(48000.0, 256);
    Recorded().m_vCalls.clear();
    Run({{juce::MidiMessage::programChange(1, 30), 0}});
    EXPECT_EQ(30 % 4, m_pCore->getCurrentProgram());
    EXPECT_EQ(1u, Recorded().CallsOf("ProgramChanged").size());
    EXPECT_FLOAT_EQ(0.5f, m_pCore->GetParameterValue(tp_gain)) << "the third program is applied";
}

// A controller learned in a block sets its new parameter in the same block,
// and the map reaches only mapped parameters.
TEST_F(ProcessingFixture, MidiLearnAssignsBeforeTheMapIsApplied)
{
    m_pCore->prepareToPlay(48000.0, 256);
    m_pCore->HandleCommand(100017, 0);
    m_pCore->SetMidiLearnTarget(tp_time);
    Run({{juce::MidiMessage::controllerEvent(1, 20, 127), 0}});
    EXPECT_EQ(20, m_pCore->GetParameterController(tp_time));
    EXPECT_TRUE(m_pCore->IsMidiLearnActive());
    EXPECT_FLOAT_EQ(1.0f, m_pCore->GetParameterValue(tp_time));

    m_pCore->HandleCommand(100018, 0);
    Run({{juce::MidiMessage::controllerEvent(1, 20, 0), 0}, {juce::MidiMessage::controllerEvent(1, 21, 127), 0}});
    EXPECT_FLOAT_EQ(0.0f, m_pCore->GetParameterValue(tp_time));
    EXPECT_EQ(20, m_pCore->GetParameterController(tp_time));
}

// Setting the target while learning is off keeps the parameter's controller;
// while learning, the parameter loses it at once.
TEST_F(ProcessingFixture, LearnTargetRemovesTheControllerOnlyWhileLearning)
{
    m_pCore->prepareToPlay(48000.0, 256);
    m_pCore->HandleCommand(100017, 0);
    m_pCore->SetMidiLearnTarget(tp_mix);
    Run({{juce::MidiMessage::controllerEvent(1, 9, 10), 0}});
    m_pCore->HandleCommand(100018, 0);
    m_pCore->SetMidiLearnTarget(tp_mix);
    EXPECT_EQ(9, m_pCore->GetParameterController(tp_mix));
    m_pCore->HandleCommand(100017, 0);
    m_pCore->SetMidiLearnTarget(tp_mix);
    EXPECT_EQ(-1, m_pCore->GetParameterController(tp_mix));
}

// A host buffer with fewer channels than it announced is processed within
// its own channels.
TEST_F(ProcessingFixture, BufferWithFewerChannelsThanAnnouncedIsSafe)
{
    m_pCore->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> mono(1, 64);
    mono.clear();
    juce::MidiBuffer midi;
    Process(*m_pCore, mono, midi);
    juce::AudioBuffer<float> none(0, 64);
    Process(*m_pCore, none, midi);
    EXPECT_EQ(2u, Recorded().CallsOf("PreProcessBlock").size());
}

// The engine writes the channels of each block's own buffer: silence into its
// one output while the buffer has a channel, and nothing once a block comes
// with none (not into the last buffer it wrote), until one comes with a
// channel again.
TEST_F(ProcessingFixture, EngineWritesTheChannelsOfEachBlocksOwnBuffer)
{
    m_pCore->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> stereo(2, 64);
    juce::AudioBuffer<float> none(0, 64);
    juce::MidiBuffer midi;
    struct Step
    {
        juce::AudioBuffer<float>* pBuffer;
        float fStereoAfter;
    };
    const Step krgSteps[] = {{&stereo, 0.0f}, {&none, 0.5f}, {&none, 0.5f}, {&stereo, 0.0f}, {&none, 0.5f}};
    for (size_t i = 0; i < std::size(krgSteps); ++i)
    {
        for (int iChannel = 0; iChannel < 2; ++iChannel)
            juce::FloatVectorOperations::fill(stereo.getWritePointer(iChannel), 0.5f, 64);
        Process(*m_pCore, *krgSteps[i].pBuffer, midi);
        EXPECT_EQ(stereo.getSample(0, 0), krgSteps[i].fStereoAfter) << "step " << i;
        EXPECT_EQ(stereo.getSample(0, 63), krgSteps[i].fStereoAfter) << "step " << i;
    }
}

namespace
{
// A host transport whose state the test sets between blocks.
class CScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm(m_dBeatsPerMinute);
        position.setIsPlaying(m_bPlaying);
        position.setPpqPosition(m_dPPQ);
        return position;
    }

    double m_dBeatsPerMinute = 120.0;
    bool m_bPlaying = true;
    double m_dPPQ = 0.0;
};
} // namespace

// While the host plays, the engine takes its position; once it stops (its
// reported position no longer counts), the position runs on from the last
// one at the host's tempo and wraps into 16 quarter notes; playing again
// takes the host's position again.
TEST_F(ProcessingFixture, PositionFollowsThePlayHeadAndRunsOnWhileStopped)
{
    CScriptedPlayHead playHead;
    m_pCore->setPlayHead(&playHead);
    m_pCore->prepareToPlay(48000.0, 256);
    const double dQuarterNotesPerBlock = 256.0 / 48000.0 * 2.0;
    for (const double dPPQ : {3.0, 5.5})
    {
        playHead.m_dPPQ = dPPQ;
        Run({});
        EXPECT_EQ(dPPQ, CQELProcess::s_dEnginePosition);
    }

    playHead.m_bPlaying = false;
    playHead.m_dPPQ = 100.0;
    for (int iBlock = 1; iBlock <= 1600; ++iBlock)
    {
        Run({});
        const double dExpected = std::fmod(5.5 + iBlock * dQuarterNotesPerBlock, 16.0);
        ASSERT_NEAR(dExpected, CQELProcess::s_dEnginePosition, 1e-9) << iBlock;
    }
    playHead.m_bPlaying = true;
    playHead.m_dPPQ = 1.25;
    Run({});
    EXPECT_EQ(1.25, CQELProcess::s_dEnginePosition);
    m_pCore->setPlayHead(nullptr);
}

TEST(FreeRunningPosition, RunsOnFromTheLastHostPositionAndWrapsIntoTheCounter)
{
    const struct
    {
        double dLast, dSamples, dRate, dTempo;
        double dExpected;
    } krgCases[] = {
        // Stopped after a playing block at ppq 3 of 512 samples, 120 bpm, 48 kHz.
        {3.0, 512.0, 48000.0, 120.0, 3.0 + 512.0 / 48000.0 * 2.0},
        // 32 beats later the position has wrapped twice.
        {3.0, 512.0 + 16.0 * 48000.0, 48000.0, 120.0, 3.0 + 512.0 / 48000.0 * 2.0},
        // Tempo 0 holds the last position, wrapped.
        {35.0, 48000.0, 48000.0, 0.0, 3.0},
        // Pre-roll and negative tempos land in [0, 16) as well.
        {-1.0, 0.0, 48000.0, 120.0, 15.0},
        {0.0, 48000.0, 48000.0, -120.0, 14.0},
        {-32.0, 0.0, 48000.0, 120.0, 0.0},
    };
    for (const auto& test : krgCases)
    {
        const double dPosition = CQELCore::FreeRunningPosition(test.dLast, test.dSamples, test.dRate, test.dTempo, 16);
        EXPECT_NEAR(test.dExpected, dPosition, 1e-9) << test.dLast << " " << test.dSamples << " " << test.dTempo;
        EXPECT_GE(dPosition, 0.0);
        EXPECT_LT(dPosition, 16.0);
    }
}

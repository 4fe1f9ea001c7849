// The real plug-in core, in its standalone form, behind the streamer: MIDI
// program changes and learned controllers from the inputs reach it, and the
// tempo typed into the editor comes back through the play head.
#include "AudioFilterStreamer.h"
#include "StandaloneEnvironment.h"
#include "StandaloneFakes.h"

#include "qel/core/IGetParameterValue.h"
#include "qel/core/IGetStateValue.h"
#include "qel/plugin/CQELCore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Members are built in declaration order, so the core exists before the streamer takes a reference
// to it. They are destroyed in reverse order, so the streamer goes before the core. The
// constructor body starts the streamer on the fake device only after every member is built.
class CoreStreamTest : public ::testing::Test
{
protected:
    CoreStreamTest() : m_pCore(createPluginFilter()), m_Streamer(*m_pCore), m_Device(2, 2, 256)
    {
        m_Streamer.audioDeviceAboutToStart(&m_Fake);
    }

    // Processes one block of 256 frames, with two input and two output channels and a default
    // context. Changes made through the core or the MIDI input take effect only after this call.
    void Run()
    {
        m_Streamer.audioDeviceIOCallbackWithContext(m_Device.vInputPointers.data(), 2,
                                                    m_Device.vOutputPointers.data(), 2, 256, {});
    }
    void Send(juce::MidiMessage message)
    {
        // The timestamp is the high-resolution millisecond counter times 0.001, so it is in
        // seconds.
        message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
        m_Streamer.handleIncomingMidiMessage(nullptr, message);
    }
    // A dynamic_cast to a reference throws std::bad_cast if the core does not implement
    // IGetStateValue.
    IGetStateValue& State() { return dynamic_cast<IGetStateValue&>(*m_pCore); }

    ScopedStandaloneHome m_Home;
    std::unique_ptr<juce::AudioProcessor> m_pCore;
    AudioFilterStreamer m_Streamer;
    FakeDevice m_Fake{48000.0, 256};
    DeviceChannels m_Device;
};
} // namespace

TEST_F(CoreStreamTest, TheTypedTempoReachesThePlayHeadAfterOneBlock)
{
    State().SetTempo(97.0f);
    // No block has run yet, so the play head still reports 120 rather than the tempo just set.
    EXPECT_EQ(m_Streamer.getPosition()->getBpm().orFallback(0.0), 120.0);
    Run();
    EXPECT_EQ(m_Streamer.getPosition()->getBpm().orFallback(0.0), 97.0);
    for (const auto& output : m_Device.vOutputs)
        for (float f : output)
            ASSERT_TRUE(std::isfinite(f));
}

TEST_F(CoreStreamTest, ProgramChangesAndLearnedControllersFromMidiInputsReachTheCore)
{
    Send(juce::MidiMessage::programChange(1, 5));
    Run();
    EXPECT_EQ(m_pCore->getCurrentProgram(), 5);

    auto& core = dynamic_cast<ICommandHandler&>(*m_pCore);
    core.HandleCommand(100017, 0); // MIDI learn on
    State().SetMidiLearnTarget(0);
    Send(juce::MidiMessage::controllerEvent(1, 20, 127));
    Run();
    EXPECT_EQ(State().GetParameterController(0), 20);
    core.HandleCommand(100018, 0); // MIDI learn off
    // After learn is off, controller 20 drives parameter 0 directly: value 0 gives 0.0 and 127
    // gives 1.0.
    Send(juce::MidiMessage::controllerEvent(1, 20, 0));
    Run();
    EXPECT_FLOAT_EQ(dynamic_cast<IGetParameterValue&>(*m_pCore).GetParameterValue(0), 0.0f);
    Send(juce::MidiMessage::controllerEvent(1, 20, 127));
    Run();
    EXPECT_FLOAT_EQ(dynamic_cast<IGetParameterValue&>(*m_pCore).GetParameterValue(0), 1.0f);
}

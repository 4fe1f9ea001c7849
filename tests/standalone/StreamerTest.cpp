// The streamer driven directly, as a device and MIDI inputs would drive it:
// which memory the core gets for each channel, what comes out of every device
// channel, MIDI per block, the play head and the device lifecycle.
#include "AudioFilterStreamer.h"
#include "AudioFilterStreamingDeviceManager.h"
#include "StandaloneFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr double kdRate = 48000.0;
constexpr int kcBlock = 256;

void Stream(AudioFilterStreamer& streamer, DeviceChannels& device, int cSamples)
{
    streamer.audioDeviceIOCallbackWithContext(device.vInputPointers.data(),
                                              static_cast<int>(device.vInputPointers.size()),
                                              device.vOutputPointers.data(),
                                              static_cast<int>(device.vOutputPointers.size()), cSamples, {});
}

bool AllEqual(const std::vector<float>& channel, float fValue, int cSamples)
{
    return std::all_of(channel.begin(), channel.begin() + cSamples, [fValue](float f) { return f == fValue; });
}

juce::MidiMessage Stamped(juce::MidiMessage message)
{
    message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    return message;
}

struct ChannelCase
{
    int cDeviceInputs;
    int cDeviceOutputs;
};

class StreamerChannels : public ::testing::TestWithParam<ChannelCase>
{
};
} // namespace

// The core always gets two inputs and two outputs of its own: the device's
// channels first, then silence for inputs and scratch memory for outputs. It
// processes in place after the inputs are copied to the outputs, and device
// outputs beyond its two are silent.
TEST_P(StreamerChannels, TheCoreGetsTwoInTwoOutWhateverTheDeviceHas)
{
    const auto c = GetParam();
    RecordingProcessor core;
    AudioFilterStreamer streamer(core);
    FakeDevice fake(kdRate, kcBlock);
    streamer.audioDeviceAboutToStart(&fake);
    DeviceChannels device(c.cDeviceInputs, c.cDeviceOutputs, kcBlock);

    for (int iBlock = 0; iBlock < 2; ++iBlock)
    {
        for (auto& output : device.vOutputs)
            std::fill(output.begin(), output.end(), 9.0f);
        Stream(streamer, device, kcBlock);
        ASSERT_EQ(core.m_vBlocks.size(), static_cast<size_t>(iBlock + 1));
        const auto& block = core.m_vBlocks.back();
        ASSERT_EQ(block.vChannels.size(), 2u);
        EXPECT_EQ(block.cSamples, kcBlock);
        EXPECT_NE(block.vChannels[0], block.vChannels[1]);
        for (int i = 0; i < 2; ++i)
        {
            // What the core found in its channel is the device input, or
            // silence (which stays silent in the next block, too).
            const float fInput = i < c.cDeviceInputs ? 0.1f * static_cast<float>(i + 1) : 0.0f;
            EXPECT_EQ(block.vFirstSamples[i], fInput) << "core channel " << i << " block " << iBlock;
            if (i < c.cDeviceOutputs)
            {
                EXPECT_EQ(block.vChannels[i], device.vOutputPointers[i]);
                EXPECT_TRUE(AllEqual(device.vOutputs[i], fInput + 1.0f, kcBlock)) << "device output " << i;
            }
            else
            {
                for (float* pOutput : device.vOutputPointers)
                    EXPECT_NE(block.vChannels[i], pOutput);
            }
        }
        for (int i = 2; i < c.cDeviceOutputs; ++i)
            EXPECT_TRUE(AllEqual(device.vOutputs[i], 0.0f, kcBlock)) << "device output " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, StreamerChannels,
                         ::testing::Values(ChannelCase{1, 1}, ChannelCase{1, 2}, ChannelCase{2, 2},
                                           ChannelCase{0, 2}, ChannelCase{4, 4}, ChannelCase{200, 200}),
                         [](const auto& info) {
                             return std::to_string(info.param.cDeviceInputs) + "in" +
                                    std::to_string(info.param.cDeviceOutputs) + "out";
                         });

// A channel the device leaves null is skipped: the next one takes its place,
// and the device channel after the core's two is still silenced.
TEST(Streamer, NullDeviceChannelsAreSkipped)
{
    RecordingProcessor core;
    AudioFilterStreamer streamer(core);
    FakeDevice fake(kdRate, kcBlock);
    streamer.audioDeviceAboutToStart(&fake);
    DeviceChannels device(3, 4, kcBlock);
    device.vInputPointers[0] = nullptr;
    device.vOutputPointers[0] = nullptr;
    Stream(streamer, device, kcBlock);

    const auto& block = core.m_vBlocks.at(0);
    EXPECT_EQ(block.vFirstSamples, (std::vector<float>{0.2f, 0.3f}));
    EXPECT_EQ(block.vChannels[0], device.vOutputPointers[1]);
    EXPECT_EQ(block.vChannels[1], device.vOutputPointers[2]);
    EXPECT_TRUE(AllEqual(device.vOutputs[0], 9.0f, kcBlock)); // null: never touched
    EXPECT_TRUE(AllEqual(device.vOutputs[3], 0.0f, kcBlock));
}

// A device delivering a longer block than it announced: the core gets slices
// no longer than the block it was prepared for, the whole block comes out
// processed, and the block's MIDI reaches the core once.
TEST(Streamer, ABlockLongerThanAnnouncedIsProcessedInSlices)
{
    RecordingProcessor core;
    AudioFilterStreamer streamer(core);
    FakeDevice fake(kdRate, 64);
    streamer.audioDeviceAboutToStart(&fake);
    ASSERT_EQ(core.m_vPrepared, (std::vector<std::pair<double, int>>{{kdRate, 64}}));
    // Far longer than the scratch memory (2048 samples) as well.
    constexpr int cLong = 5000;
    DeviceChannels device(1, 1, cLong);
    streamer.handleIncomingMidiMessage(nullptr, Stamped(juce::MidiMessage::noteOn(1, 60, 0.5f)));
    streamer.handleIncomingMidiMessage(nullptr, Stamped(juce::MidiMessage::programChange(1, 7)));
    Stream(streamer, device, cLong);

    int cTotal = 0;
    size_t cMidi = 0;
    for (const auto& block : core.m_vBlocks)
    {
        EXPECT_LE(block.cSamples, 64);
        cTotal += block.cSamples;
        cMidi += block.vMidi.size();
    }
    EXPECT_EQ(cTotal, cLong);
    EXPECT_EQ(cMidi, 2u);
    EXPECT_TRUE(AllEqual(device.vOutputs[0], 1.1f, cLong));
}

// MIDI from the inputs arrives in the next block, in order and byte for byte,
// and only there.
TEST(Streamer, MidiReachesTheNextBlockOnce)
{
    RecordingProcessor core;
    AudioFilterStreamer streamer(core);
    FakeDevice fake(kdRate, kcBlock);
    streamer.audioDeviceAboutToStart(&fake);
    DeviceChannels device(2, 2, kcBlock);
    const juce::MidiMessage messages[] = {juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(100)),
                                          juce::MidiMessage::programChange(2, 5),
                                          juce::MidiMessage::controllerEvent(1, 7, 99),
                                          juce::MidiMessage::pitchWheel(1, 0x2000),
                                          juce::MidiMessage::noteOff(1, 64)};
    for (const auto& message : messages)
        streamer.handleIncomingMidiMessage(nullptr, Stamped(message));
    Stream(streamer, device, kcBlock);
    Stream(streamer, device, kcBlock);

    std::vector<std::vector<juce::uint8>> expected;
    for (const auto& message : messages)
        expected.emplace_back(message.getRawData(), message.getRawData() + message.getRawDataSize());
    EXPECT_EQ(core.m_vBlocks.at(0).vMidi, expected);
    EXPECT_TRUE(core.m_vBlocks.at(1).vMidi.empty());
}

// While the core is suspended nothing reaches it and every output is silent.
TEST(Streamer, ASuspendedCoreGivesSilence)
{
    RecordingProcessor core;
    AudioFilterStreamer streamer(core);
    FakeDevice fake(kdRate, kcBlock);
    streamer.audioDeviceAboutToStart(&fake);
    DeviceChannels device(2, 3, kcBlock);
    core.suspendProcessing(true);
    Stream(streamer, device, kcBlock);
    EXPECT_TRUE(core.m_vBlocks.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(AllEqual(device.vOutputs[i], 0.0f, kcBlock)) << i;
}

// A device that calls back before it started, or after it stopped, gets
// silence and the core is not called.
TEST(Streamer, BlocksOutsideAStartedDeviceAreSilent)
{
    RecordingProcessor core;
    AudioFilterStreamer streamer(core);
    DeviceChannels device(2, 2, kcBlock);
    Stream(streamer, device, kcBlock);
    FakeDevice fake(kdRate, kcBlock);
    streamer.audioDeviceAboutToStart(&fake);
    streamer.audioDeviceStopped();
    Stream(streamer, device, kcBlock);
    EXPECT_TRUE(core.m_vBlocks.empty());
    EXPECT_TRUE(AllEqual(device.vOutputs[0], 0.0f, kcBlock));
    EXPECT_TRUE(AllEqual(device.vOutputs[1], 0.0f, kcBlock));
}

// The core is prepared with the device's rate and block and released when the
// device stops and when the streamer goes, which also takes the play head
// away from the core.
TEST(Streamer, PreparesAndReleasesTheCore)
{
    RecordingProcessor core;
    {
        AudioFilterStreamer streamer(core);
        EXPECT_EQ(core.getPlayHead(), &streamer);
        EXPECT_EQ(core.getTotalNumInputChannels(), 2);
        EXPECT_EQ(core.getTotalNumOutputChannels(), 2);
        FakeDevice fake(44100.0, 512);
        streamer.audioDeviceAboutToStart(&fake);
        EXPECT_EQ(core.m_vPrepared, (std::vector<std::pair<double, int>>{{44100.0, 512}}));
        EXPECT_EQ(core.getSampleRate(), 44100.0);
        streamer.audioDeviceStopped();
        EXPECT_EQ(core.m_cReleased, 1);
    }
    EXPECT_EQ(core.m_cReleased, 2);
    EXPECT_EQ(core.getPlayHead(), nullptr);
}

// Before any tempo is pushed the play head reports 120 BPM in 4/4, standing
// at the start and not playing; a pushed tempo is reported from then on.
TEST(Streamer, PlayHeadReportsThePushedTempo)
{
    RecordingProcessor core;
    AudioFilterStreamer streamer(core);
    auto position = streamer.getPosition();
    ASSERT_TRUE(position.hasValue());
    EXPECT_EQ(position->getBpm().orFallback(0.0), 120.0);
    const auto signature = position->getTimeSignature().orFallback(juce::AudioPlayHead::TimeSignature{});
    EXPECT_EQ(signature.numerator, 4);
    EXPECT_EQ(signature.denominator, 4);
    EXPECT_EQ(position->getPpqPosition().orFallback(-1.0), 0.0);
    EXPECT_EQ(position->getPpqPositionOfLastBarStart().orFallback(-1.0), 0.0);
    EXPECT_EQ(position->getEditOriginTime().orFallback(-1.0), 0.0);
    EXPECT_FALSE(position->getIsPlaying());
    EXPECT_FALSE(position->getIsRecording());
    EXPECT_FALSE(position->getTimeInSeconds().hasValue());

    streamer.SetTempo(93.5f);
    EXPECT_EQ(streamer.getPosition()->getBpm().orFallback(0.0), 93.5);
    FakeDevice fake(kdRate, kcBlock);
    streamer.audioDeviceAboutToStart(&fake);
    DeviceChannels device(2, 2, kcBlock);
    Stream(streamer, device, kcBlock);
    EXPECT_EQ(core.m_vBlocks.at(0).dBpm, 93.5);
}

// The manager's streamer follows the core it is given; a replaced or removed
// streamer releases its core.
TEST(StreamingDeviceManager, SetFilterReplacesTheStreamer)
{
    RecordingProcessor first;
    RecordingProcessor second;
    AudioFilterStreamingDeviceManager manager;
    manager.setFilter(&first);
    EXPECT_NE(first.getPlayHead(), nullptr);
    manager.setFilter(&second);
    EXPECT_EQ(first.getPlayHead(), nullptr);
    EXPECT_EQ(first.m_cReleased, 1);
    EXPECT_NE(second.getPlayHead(), nullptr);
    manager.setFilter(nullptr);
    EXPECT_EQ(second.getPlayHead(), nullptr);
    EXPECT_EQ(second.m_cReleased, 1);
}

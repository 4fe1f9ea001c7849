// Stand-ins for the standalone application's tests: an audio device that only
// reports its rate and block size and a device type that makes it, and a
// stereo processor that records what
// the streamer hands it and adds 1 to every sample it is given.
#pragma once

#include "support/NullProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

// A device that opens, plays and accepts any set-up without doing anything, so the only things a
// device manager or streamer can learn from it are the rate and block size it was built with.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice(double dRate, int cBlock) : juce::AudioIODevice("Fake", "Fake"), m_dRate(dRate), m_cBlock(cBlock) {}

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    // The one rate and the one block size offered are the constructed ones, so anything choosing
    // among them ends on these values.
    juce::Array<double> getAvailableSampleRates() override { return {m_dRate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {m_cBlock}; }
    int getDefaultBufferSize() override { return m_cBlock; }
    // An empty string reports success, so opening never fails whatever channels, rate or size are
    // asked for.
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    // The callback is never called; tests drive the streamer's callback by hand instead.
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return m_cBlock; }
    double getCurrentSampleRate() override { return m_dRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double m_dRate;
    int m_cBlock;
};

// A device type of one device, "Fake Device", that always opens.
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType() : juce::AudioIODeviceType("Fake") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return {"Fake Device"}; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    // Any non-null device counts as the one device at index 0; null gives -1.
    int getIndexOfDevice(juce::AudioIODevice* pDevice, bool) const override { return pDevice != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override
    {
        // The names are ignored: every device made runs at 48000 Hz with 256-sample blocks, and
        // the caller gets a heap object from new.
        return new FakeDevice(48000.0, 256);
    }
};

// Records every prepare, release and block so tests can check afterwards what the streamer did.
class RecordingProcessor : public CNullProcessor<>
{
public:
    // One record per processBlock call, in call order.
    struct Block
    {
        // Addresses of the memory the core was handed; tests compare them with the device's
        // pointers to see whether it processed in place.
        std::vector<float*> vChannels;
        std::vector<float> vFirstSamples; // each channel's first sample as given
        int cSamples = 0;
        // Raw bytes of each MIDI event, copied because the buffer is not kept after the call.
        std::vector<std::vector<juce::uint8>> vMidi;
        // Stays 0 when there is no play head, no position or no tempo.
        double dBpm = 0.0;
    };

    RecordingProcessor()
        : CNullProcessor(BusesProperties()
                                   .withInput("In", juce::AudioChannelSet::stereo())
                                   .withOutput("Out", juce::AudioChannelSet::stereo()))
    {
    }

    std::vector<Block> m_vBlocks;
    std::vector<std::pair<double, int>> m_vPrepared;
    int m_cReleased = 0;

    void prepareToPlay(double dRate, int cBlock) override { m_vPrepared.emplace_back(dRate, cBlock); }
    void releaseResources() override { ++m_cReleased; }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        Block block;
        block.cSamples = buffer.getNumSamples();
        for (int i = 0; i < buffer.getNumChannels(); ++i)
        {
            block.vChannels.push_back(buffer.getWritePointer(i));
            // Read before the +1 below, so it records the input: a device input of 0.2 is recorded
            // as 0.2 and leaves as 1.2.
            block.vFirstSamples.push_back(buffer.getSample(i, 0));
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                buffer.getWritePointer(i)[n] += 1.0f;
        }
        for (const auto metadata : midi)
            block.vMidi.emplace_back(metadata.data, metadata.data + metadata.numBytes);
        if (auto* pPlayHead = getPlayHead())
            if (auto position = pPlayHead->getPosition())
                block.dBpm = position->getBpm().orFallback(0.0);
        // Moved in, so the recorded pointers and bytes are kept as they are.
        m_vBlocks.push_back(std::move(block));
    }
    using CNullProcessor::processBlock;
};

// A device's channel memory: each input channel holds 0.1 * (channel + 1),
// each output starts as 9 (so a channel nobody writes shows).
struct DeviceChannels
{
    // For example, 2 inputs and 3 outputs give inputs filled with 0.1 and 0.2 and three outputs
    // full of 9.
    DeviceChannels(int cInputs, int cOutputs, int cSamples)
        : vInputs(cInputs, std::vector<float>(cSamples)), vOutputs(cOutputs, std::vector<float>(cSamples, 9.0f))
    {
        for (int i = 0; i < cInputs; ++i)
        {
            std::fill(vInputs[i].begin(), vInputs[i].end(), 0.1f * static_cast<float>(i + 1));
            // Taken after the vectors reach their final size and never resized afterwards, so the
            // pointers stay valid for the object's life.
            vInputPointers.push_back(vInputs[i].data());
        }
        for (auto& output : vOutputs)
            vOutputPointers.push_back(output.data());
    }

    std::vector<std::vector<float>> vInputs;
    std::vector<std::vector<float>> vOutputs;
    // Passed as the callback's channel arrays; a test may set an entry to null to act as a device
    // channel that is absent.
    std::vector<const float*> vInputPointers;
    std::vector<float*> vOutputPointers;
};

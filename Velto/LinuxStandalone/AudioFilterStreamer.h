// The bridge between the computer's audio device and MIDI inputs and the
// plug-in core: the device's callback, the MIDI inputs' callback and the
// core's play head in one object. Each device block goes to the core's block
// processing with the MIDI collected since the block before, and the play head
// reports the tempo the core pushes through ISetTempo (the tempo typed into
// the standalone toolbar).
#pragma once

#include "qel/core/ISetTempo.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class AudioFilterStreamer : public juce::AudioIODeviceCallback,
                            public juce::MidiInputCallback,
                            public juce::AudioPlayHead,
                            public ISetTempo
{
public:
    // The most channels the core is ever handed on each side.
    static constexpr int kcMaxChannels = 128;

    explicit AudioFilterStreamer(juce::AudioProcessor& filter);
    ~AudioFilterStreamer() override;

    void audioDeviceAboutToStart(juce::AudioIODevice* pDevice) override;
    void audioDeviceStopped() override;
    void audioDeviceIOCallbackWithContext(const float* const* ppInputs, int cInputs, float* const* ppOutputs,
                                          int cOutputs, int cSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;

    void handleIncomingMidiMessage(juce::MidiInput* pSource, const juce::MidiMessage& message) override;

    juce::Optional<PositionInfo> getPosition() const override;

    void SetTempo(float fBeatsPerMinute) override;

private:
    void ProcessSlice(const float* const* ppInputs, int cInputs, float* const* ppOutputs, int cOutputs,
                      int iStart, int cSamples, juce::MidiBuffer& midi);

    juce::AudioProcessor& m_Filter;
    bool m_bPlaying = false;
    double m_dSampleRate = 0.0;
    juce::MidiMessageCollector m_MidiCollector;
    // Silence for missing inputs (channel 0) and room for missing outputs
    // (channels 1 on); sized when the device starts, never on the audio thread.
    juce::AudioBuffer<float> m_EmptyBuffer;
    // The longest stretch handed to the core at once: the block the core was
    // prepared for, never more than the scratch buffer holds.
    int m_cSliceSamples = 0;
    juce::MidiBuffer m_BlockMidi;
    juce::MidiBuffer m_SliceMidi;
    float* m_rgpInputs[kcMaxChannels] = {};
    float* m_rgpOutputs[kcMaxChannels] = {};
    std::atomic<float> m_fTempo{120.0f};

    JUCE_DECLARE_NON_COPYABLE(AudioFilterStreamer)
};

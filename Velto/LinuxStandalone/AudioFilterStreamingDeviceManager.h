// The standalone application's audio device manager: opens the devices and
// owns the one streamer that feeds them to the core it is given.
#pragma once

#include "AudioFilterStreamer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

class AudioFilterStreamingDeviceManager : public juce::AudioDeviceManager
{
public:
    AudioFilterStreamingDeviceManager();
    ~AudioFilterStreamingDeviceManager() override;

    // Replaces the streamer: the old one stops receiving audio and MIDI and is
    // deleted; a core (null for none) gets a new one. Message thread.
    void setFilter(juce::AudioProcessor* pFilter);

    // The set-up in use, in the form createStateXml gives and initialise
    // reads. JUCE records a set-up only when a choice changes it; this also
    // records a choice of what is already in use.
    std::unique_ptr<juce::XmlElement> CreateStateXmlOfSetupInUse() const;

    JUCE_DECLARE_SINGLETON(AudioFilterStreamingDeviceManager, false)

private:
    std::unique_ptr<AudioFilterStreamer> m_pFilterPlayer;
};

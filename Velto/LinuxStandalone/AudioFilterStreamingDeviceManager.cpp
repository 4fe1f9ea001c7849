#include "AudioFilterStreamingDeviceManager.h"

JUCE_IMPLEMENT_SINGLETON(AudioFilterStreamingDeviceManager)

AudioFilterStreamingDeviceManager::AudioFilterStreamingDeviceManager() = default;

AudioFilterStreamingDeviceManager::~AudioFilterStreamingDeviceManager()
{
    setFilter(nullptr);
    clearSingletonInstance();
}

void AudioFilterStreamingDeviceManager::setFilter(juce::AudioProcessor* pFilter)
{
    if (m_pFilterPlayer != nullptr)
    {
        // An empty identifier stands for every enabled MIDI input.
        removeMidiInputDeviceCallback({}, m_pFilterPlayer.get());
        removeAudioCallback(m_pFilterPlayer.get());
        m_pFilterPlayer.reset();
    }
    if (pFilter != nullptr)
    {
        m_pFilterPlayer = std::make_unique<AudioFilterStreamer>(*pFilter);
        addAudioCallback(m_pFilterPlayer.get());
        addMidiInputDeviceCallback({}, m_pFilterPlayer.get());
    }
}

/*
 * Gives the manager at most one streamer at a time and writes out the device set-up in use.
 * setFilter detaches any streamer from audio and MIDI before deleting it, then makes and attaches
 * a new one for a non-null core. The destructor runs setFilter(nullptr) first, so no streamer
 * outlives the callbacks it was registered with. CreateStateXmlOfSetupInUse writes the current
 * device type, devices and choices in the DEVICESETUP form that initialise reads.
 */
#include "AudioFilterStreamingDeviceManager.h"

JUCE_IMPLEMENT_SINGLETON(AudioFilterStreamingDeviceManager)

AudioFilterStreamingDeviceManager::AudioFilterStreamingDeviceManager() = default;

AudioFilterStreamingDeviceManager::~AudioFilterStreamingDeviceManager()
{
    // The body runs before the base manager is torn down, so the streamer leaves its callback
    // lists while the manager is still whole.
    setFilter(nullptr);
    clearSingletonInstance();
}

void AudioFilterStreamingDeviceManager::setFilter(juce::AudioProcessor* pFilter)
{
    if (m_pFilterPlayer != nullptr)
    {
        // An empty identifier stands for every enabled MIDI input.
        removeMidiInputDeviceCallback({}, m_pFilterPlayer.get());
        // Removed from both lists before it is deleted, so no device or MIDI callback can reach a
        // deleted streamer.
        removeAudioCallback(m_pFilterPlayer.get());
        m_pFilterPlayer.reset();
    }
    if (pFilter != nullptr)
    {
        // The streamer becomes the core's play head and sets its channel layout in its
        // constructor.
        m_pFilterPlayer = std::make_unique<AudioFilterStreamer>(*pFilter);
        addAudioCallback(m_pFilterPlayer.get());
        addMidiInputDeviceCallback({}, m_pFilterPlayer.get());
    }
}

std::unique_ptr<juce::XmlElement> AudioFilterStreamingDeviceManager::CreateStateXmlOfSetupInUse() const
{
    const AudioDeviceSetup setup = getAudioDeviceSetup();
    auto pState = std::make_unique<juce::XmlElement>("DEVICESETUP");
    pState->setAttribute("deviceType", getCurrentAudioDeviceType());
    pState->setAttribute("audioOutputDeviceName", setup.outputDeviceName);
    pState->setAttribute("audioInputDeviceName", setup.inputDeviceName);
    if (auto* pDevice = getCurrentAudioDevice())
    {
        pState->setAttribute("audioDeviceRate", pDevice->getCurrentSampleRate());
        // The buffer size is written only when it differs from the device's default, so a default
        // choice stays implicit and follows the device.
        if (pDevice->getDefaultBufferSize() != pDevice->getCurrentBufferSizeSamples())
            pState->setAttribute("audioDeviceBufferSize", pDevice->getCurrentBufferSizeSamples());
        // Channel sets are written as binary bit strings, and only when the user picked channels
        // rather than the defaults.
        if (!setup.useDefaultInputChannels)
            pState->setAttribute("audioDeviceInChans", setup.inputChannels.toString(2));
        if (!setup.useDefaultOutputChannels)
            pState->setAttribute("audioDeviceOutChans", setup.outputChannels.toString(2));
    }
    // Each MIDI input that is both available and enabled gets its own child element; disabled or
    // absent inputs are left out.
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (isMidiInputDeviceEnabled(input.identifier))
        {
            auto* pInput = pState->createNewChildElement("MIDIINPUT");
            pInput->setAttribute("name", input.name);
            pInput->setAttribute("identifier", input.identifier);
        }
    return pState;
}

#include "AudioFilterStreamer.h"

#include <algorithm>

namespace
{
constexpr int kcStoppedScratchSamples = 32;
constexpr int kcMinScratchSamples = 2048;
constexpr double kdRateBeforeAnyDevice = 44100.0;
// Room for the MIDI of a block, reserved before the audio thread needs it.
constexpr size_t kcbMidiReserve = 4096;

int CoreChannels(int cChannels)
{
    return juce::jlimit(0, AudioFilterStreamer::kcMaxChannels, cChannels);
}
} // namespace

AudioFilterStreamer::AudioFilterStreamer(juce::AudioProcessor& filter) : m_Filter(filter)
{
    m_EmptyBuffer.setSize(1, kcStoppedScratchSamples);
    m_EmptyBuffer.clear();
    // MIDI may arrive before any device starts.
    m_MidiCollector.reset(kdRateBeforeAnyDevice);
    m_BlockMidi.ensureSize(kcbMidiReserve);
    m_SliceMidi.ensureSize(kcbMidiReserve);
    m_Filter.setPlayConfigDetails(2, 2, 0.0, 0);
    m_Filter.setPlayHead(this);
}

AudioFilterStreamer::~AudioFilterStreamer()
{
    audioDeviceStopped();
    // The core must not keep a play head that no longer exists.
    const juce::ScopedLock lock(m_Filter.getCallbackLock());
    if (m_Filter.getPlayHead() == this)
        m_Filter.setPlayHead(nullptr);
}

void AudioFilterStreamer::audioDeviceAboutToStart(juce::AudioIODevice* pDevice)
{
    m_bPlaying = true;
    m_dSampleRate = pDevice->getCurrentSampleRate();
    const int cBlock = pDevice->getCurrentBufferSizeSamples();
    m_EmptyBuffer.setSize(CoreChannels(m_Filter.getTotalNumOutputChannels()) + 1,
                          std::max(kcMinScratchSamples, 2 * cBlock));
    m_EmptyBuffer.clear();
    m_cSliceSamples = cBlock > 0 ? std::min(cBlock, m_EmptyBuffer.getNumSamples()) : m_EmptyBuffer.getNumSamples();
    m_MidiCollector.reset(m_dSampleRate);
    m_Filter.setRateAndBufferSizeDetails(m_dSampleRate, cBlock);
    m_Filter.prepareToPlay(m_dSampleRate, cBlock);
}

void AudioFilterStreamer::audioDeviceStopped()
{
    m_bPlaying = false;
    m_Filter.releaseResources();
    m_MidiCollector.reset(m_dSampleRate > 0.0 ? m_dSampleRate : kdRateBeforeAnyDevice);
    m_cSliceSamples = 0;
    m_EmptyBuffer.setSize(1, kcStoppedScratchSamples);
    m_EmptyBuffer.clear();
}

// A device may deliver a longer block than it announced: the core then gets it
// in slices no longer than the block it was prepared for, each with the MIDI
// that falls inside it.
void AudioFilterStreamer::audioDeviceIOCallbackWithContext(const float* const* ppInputs, int cInputs,
                                                           float* const* ppOutputs, int cOutputs, int cSamples,
                                                           const juce::AudioIODeviceCallbackContext&)
{
    if (cSamples <= 0)
        return;
    const int cCoreOutputs = CoreChannels(m_Filter.getTotalNumOutputChannels());
    const bool bStarted = m_cSliceSamples > 0 && m_EmptyBuffer.getNumChannels() > cCoreOutputs;
    if (bStarted)
    {
        m_BlockMidi.clear();
        m_MidiCollector.removeNextBlockOfMessages(m_BlockMidi, cSamples);
        for (int iStart = 0; iStart < cSamples; iStart += m_cSliceSamples)
        {
            const int cSlice = std::min(m_cSliceSamples, cSamples - iStart);
            juce::MidiBuffer* pMidi = &m_BlockMidi;
            if (cSlice != cSamples)
            {
                m_SliceMidi.clear();
                m_SliceMidi.addEvents(m_BlockMidi, iStart, cSlice, -iStart);
                pMidi = &m_SliceMidi;
            }
            ProcessSlice(ppInputs, cInputs, ppOutputs, cOutputs, iStart, cSlice, *pMidi);
        }
    }

    // Device outputs the core was not given are silent (all of them before
    // the device has started).
    int cHanded = bStarted ? 0 : cCoreOutputs;
    for (int i = 0; i < cOutputs; ++i)
    {
        if (ppOutputs[i] == nullptr)
            continue;
        if (cHanded < cCoreOutputs)
            ++cHanded;
        else
            juce::FloatVectorOperations::clear(ppOutputs[i], cSamples);
    }
}

void AudioFilterStreamer::ProcessSlice(const float* const* ppInputs, int cInputs, float* const* ppOutputs,
                                       int cOutputs, int iStart, int cSamples, juce::MidiBuffer& midi)
{
    const int cCoreInputs = CoreChannels(m_Filter.getTotalNumInputChannels());
    const int cCoreOutputs = CoreChannels(m_Filter.getTotalNumOutputChannels());

    // The device's channels first, then silence for missing inputs and
    // scratch channels of their own for missing outputs.
    int cIn = 0;
    for (int i = 0; i < cInputs && cIn < cCoreInputs; ++i)
        if (ppInputs[i] != nullptr)
            m_rgpInputs[cIn++] = const_cast<float*>(ppInputs[i]) + iStart;
    while (cIn < cCoreInputs)
        m_rgpInputs[cIn++] = m_EmptyBuffer.getWritePointer(0);

    int cOut = 0;
    for (int i = 0; i < cOutputs && cOut < cCoreOutputs; ++i)
        if (ppOutputs[i] != nullptr)
            m_rgpOutputs[cOut++] = ppOutputs[i] + iStart;
    for (int iScratch = 1; cOut < cCoreOutputs; ++iScratch)
        m_rgpOutputs[cOut++] = m_EmptyBuffer.getWritePointer(iScratch);

    // The core processes in place in the output channels.
    juce::AudioBuffer<float> buffer(m_rgpOutputs, cCoreOutputs, cSamples);
    const juce::ScopedLock lock(m_Filter.getCallbackLock());
    if (m_Filter.isSuspended())
    {
        buffer.clear();
        return;
    }
    for (int i = std::min(cCoreInputs, cCoreOutputs); --i >= 0;)
        juce::FloatVectorOperations::copy(m_rgpOutputs[i], m_rgpInputs[i], cSamples);
    m_Filter.processBlock(buffer, midi);
}

void AudioFilterStreamer::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    m_MidiCollector.addMessageToQueue(message);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> AudioFilterStreamer::getPosition() const
{
    PositionInfo info;
    info.setBpm(m_fTempo.load());
    TimeSignature signature;
    signature.numerator = 4;
    signature.denominator = 4;
    info.setTimeSignature(signature);
    info.setEditOriginTime(0.0);
    info.setPpqPosition(0.0);
    info.setPpqPositionOfLastBarStart(0.0);
    info.setIsPlaying(false);
    info.setIsRecording(false);
    return info;
}

void AudioFilterStreamer::SetTempo(float fBeatsPerMinute)
{
    m_fTempo = fBeatsPerMinute;
}

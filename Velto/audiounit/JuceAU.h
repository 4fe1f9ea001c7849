// The Audio Unit adapter: one per host instance. It owns a plug-in core made
// by createPluginFilter, turns the unit's calls into calls of the core, maps
// the host's buffer lists onto the core's channels, hands the host's MIDI to
// the render thread, acts as the core's play head and reports parameter
// changes and gestures to the host and to the attached view.
#pragma once

#include "Velto/audiounit/layer/AUMIDIEffectBase.h"
#include "Velto/identity/VeltoIdentity.h"
#include "qel/core/CQELAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class JuceAU;
class JuceAUView;

// The unit's own global properties.
enum : uint32_t
{
    kJuceAUPropertyAlwaysOne = 1000,          // uint32 1, read only
    kJuceAUPropertyCoreAndAdapter = 0x1A45FFE9 // JuceAUCoreAndAdapter, read only
};

// What the private property gives the view.
struct JuceAUCoreAndAdapter
{
    CQELAudioProcessor* pCore;
    JuceAU* pAdapter;
};
static_assert(sizeof(JuceAUCoreAndAdapter) == 2 * sizeof(void*), "two pointers");

// How hosts find the unit: a music effect (it takes MIDI) with the plug-in's codes.
constexpr ComponentDescription kJuceAUDescription{FourCharCode("aumf"), kIdentityPluginCode, kIdentityMakerCode,
                                                  0, 0};

class JuceAU : public AUMIDIEffectBase, public juce::AudioProcessorListener, public juce::AudioPlayHead
{
public:
    explicit JuceAU(ComponentInstance instance);
    ~JuceAU() override;

    int32_t Version() override { return kAuComponentVersion; }
    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(uint32_t uScope, uint32_t uElement) override;
    OSStatus GetPropertyInfo(uint32_t uId, uint32_t uScope, uint32_t uElement, uint32_t& cbData,
                             bool& bWritable) override;
    OSStatus GetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, void* pData) override;
    OSStatus SetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, const void* pData,
                         uint32_t cbData) override;
    OSStatus GetParameter(uint32_t uId, uint32_t uScope, uint32_t uElement, float& fValue) override;
    OSStatus SetParameter(uint32_t uId, uint32_t uScope, uint32_t uElement, float fValue,
                          uint32_t uFrameOffset) override;
    OSStatus Render(uint32_t& uActionFlags, const AudioTimeStamp& timeStamp, uint32_t cFrames) override;
    OSStatus GetParameterInfo(uint32_t uScope, uint32_t uId, AudioUnitParameterInfo& info) override;
    OSStatus SaveState(CPropertyList& state) override;
    OSStatus RestoreState(const CPropertyList& state) override;
    OSStatus GetParameterValueStrings(uint32_t uScope, uint32_t uId, std::vector<std::string>* pStrings) override;
    OSStatus GetPresets(std::vector<AUPreset>* pPresets) override;
    OSStatus NewFactoryPresetSet(const AUPreset& preset) override;
    int GetNumCustomUIComponents() override { return 1; }
    void GetUIComponentDescs(ComponentDescription* pDescriptions) override;
    double GetLatency() override;
    double GetTailTime() override;
    bool SupportsTail() override { return true; }
    bool StreamFormatWritable(uint32_t uScope, uint32_t uElement) override { return !IsInitialized(); }
    uint32_t SupportedNumChannels(const AUChannelInfo** ppInfo) override;
    OSStatus ProcessBufferLists(uint32_t& uActionFlags, const AudioBufferList& input, AudioBufferList& output,
                                uint32_t cFrames) override;

    // The core's play head.
    juce::Optional<PositionInfo> getPosition() const override;

    // The core's listener.
    void audioProcessorParameterChanged(juce::AudioProcessor* pCore, int iIndex, float fValue) override;
    void audioProcessorChanged(juce::AudioProcessor* pCore, const ChangeDetails& details) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor* pCore, int iIndex) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor* pCore, int iIndex) override;

    // The host's MIDI, for the next block.
    void HandleNoteOn(uint8_t uChannel, uint8_t uNote, uint8_t uVelocity, uint32_t uOffset) override;
    void HandleNoteOff(uint8_t uChannel, uint8_t uNote, uint8_t uVelocity, uint32_t uOffset) override;
    void HandleControlChange(uint8_t uChannel, uint8_t uController, uint8_t uValue, uint32_t uOffset) override;
    void HandlePitchWheel(uint8_t uChannel, uint8_t uLsb, uint8_t uMsb, uint32_t uOffset) override;
    void HandleChannelPressure(uint8_t uChannel, uint8_t uValue, uint32_t uOffset) override;
    void HandlePolyPressure(uint8_t uChannel, uint8_t uNote, uint8_t uValue, uint32_t uOffset) override;

    // Views register while they show the core's editor and leave when they
    // close; a unit that closes first tells each of them to let go of the core.
    void AttachView(JuceAUView* pView);
    void DetachView(JuceAUView* pView);
    JuceAUView* GetAttachedView() const;

    CQELAudioProcessor* GetCore() const { return m_pCore.get(); }
    bool IsPrepared() const { return m_bPrepared; }

private:
    void Prepare();
    void AddMidi(const uint8_t* pBytes, int cBytes, uint32_t uOffset);
    void Notify(uint32_t uEventType, int iIndex);

    std::unique_ptr<CQELAudioProcessor> m_pCore;
    std::vector<JuceAUView*> m_vViews;  // the last is the attached view
    juce::AudioBuffer<float> m_scratch{2, 16};
    std::vector<float*> m_vChannels;
    // The host's thread adds to the pending buffer under the lock; the render
    // thread swaps it with its own, empty one at the start of each block.
    juce::SpinLock m_midiLock;
    juce::MidiBuffer m_pendingMidi;
    juce::MidiBuffer m_renderMidi;
    bool m_bPrepared = false;
    SMPTETime m_lastSmpte{};
    AUChannelInfo m_rgChannelInfo[kcIdentityChannelConfigurations];
};

// The unit side of the Audio Unit calls: one input and one output element
// with their stream formats, the initialised state, property and parameter
// dispatch with every size, scope and id checked before a unit sees the call,
// presets, saved state and the host's time-line callbacks. Units derive from
// it (through AUEffectBase) and override what they answer themselves.
#pragma once

#include "Velto/audiounit/layer/AUComponent.h"
#include "Velto/audiounit/layer/CPropertyList.h"

#include <atomic>
#include <string>
#include <vector>

// A copy of a small record that a host thread replaces and the render thread
// reads, each under a short spin, so the reader never sees half an update.
template <typename T>
class CSharedRecord
{
public:
    void Set(const T& value)
    {
        Lock();
        m_value = value;
        Unlock();
    }

    T Get() const
    {
        Lock();
        T value = m_value;
        Unlock();
        return value;
    }

private:
    void Lock() const
    {
        while (m_busy.test_and_set(std::memory_order_acquire))
        {
        }
    }
    void Unlock() const { m_busy.clear(std::memory_order_release); }

    mutable std::atomic_flag m_busy = ATOMIC_FLAG_INIT;
    T m_value{};
};

// Input or output element 0.
class AUIOElement
{
public:
    const AUStreamFormat& GetStreamFormat() const { return m_format; }
    void SetStreamFormat(const AUStreamFormat& format) { m_format = format; }

private:
    AUStreamFormat m_format{44100.0, 2, 0};
};

// The global scope's parameters: indices 0 .. count - 1.
class AUGlobalScope
{
public:
    void UseIndexedParameters(int cParameters) { m_cParameters = cParameters < 0 ? 0 : cParameters; }
    int GetNumberOfParameters() const { return m_cParameters; }

private:
    int m_cParameters = 0;
};

class AUBase : public ComponentBase
{
public:
    explicit AUBase(ComponentInstance instance);

    OSStatus ComponentEntryDispatch(const ComponentParameters& params) override;

    virtual OSStatus Initialize() { return kAUNoErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(uint32_t uScope, uint32_t uElement) { return kAUNoErr; }

    // Properties. Sizes are in bytes; the dispatch has checked the host's size
    // against GetPropertyInfo before GetProperty or SetProperty is called.
    virtual OSStatus GetPropertyInfo(uint32_t uId, uint32_t uScope, uint32_t uElement, uint32_t& cbData,
                                     bool& bWritable);
    virtual OSStatus GetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, void* pData);
    virtual OSStatus SetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, const void* pData,
                                 uint32_t cbData);

    // Parameters of the global scope are checked against the indexed count
    // before these are called; other scopes hold none here.
    virtual OSStatus GetParameter(uint32_t uId, uint32_t uScope, uint32_t uElement, float& fValue);
    virtual OSStatus SetParameter(uint32_t uId, uint32_t uScope, uint32_t uElement, float fValue,
                                  uint32_t uFrameOffset);
    virtual OSStatus GetParameterInfo(uint32_t uScope, uint32_t uId, AudioUnitParameterInfo& info);
    virtual OSStatus GetParameterValueStrings(uint32_t uScope, uint32_t uId, std::vector<std::string>* pStrings);

    // Saved state: the identity of the unit ("version", "type", "subtype",
    // "manufacturer") and the present preset's "name". Restoring a state of
    // another unit fails.
    virtual OSStatus SaveState(CPropertyList& state);
    virtual OSStatus RestoreState(const CPropertyList& state);

    virtual OSStatus GetPresets(std::vector<AUPreset>* pPresets) { return kAUErrInvalidProperty; }
    virtual OSStatus NewFactoryPresetSet(const AUPreset& preset) { return kAUErrInvalidPreset; }
    void SetAFactoryPresetAsCurrent(const AUPreset& preset) { m_presentPreset = preset; }

    virtual int GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(ComponentDescription* pDescriptions) {}
    virtual double GetLatency() { return 0.0; }
    virtual double GetTailTime() { return 0.0; }
    virtual bool SupportsTail() { return false; }
    virtual bool StreamFormatWritable(uint32_t uScope, uint32_t uElement) { return !IsInitialized(); }
    // The channel configurations the unit takes; 0 when any will do.
    virtual uint32_t SupportedNumChannels(const AUChannelInfo** ppInfo) { return 0; }

    // Called with a checked output list (the host's) and frame count.
    virtual OSStatus Render(uint32_t& uActionFlags, const AudioTimeStamp& timeStamp, uint32_t cFrames) = 0;

    bool IsInitialized() const { return m_bInitialized; }
    uint32_t GetMaxFramesPerSlice() const { return m_cMaxFrames; }
    AUIOElement* GetInput(uint32_t uElement);   // throws kAUErrInvalidElement for any but 0
    AUIOElement* GetOutput(uint32_t uElement);  // likewise
    AUGlobalScope* Globals() { return &m_globals; }

    // The host's time line; kAUErrNoHostCallback when the host gave none.
    OSStatus CallHostBeatAndTempo(double* pdCurrentBeat, double* pdTempo) const;
    OSStatus CallHostMusicalTimeLocation(float* pfNumerator, uint32_t* puDenominator, double* pdDownBeat) const;
    OSStatus CallHostTransportState(uint32_t* pbIsPlaying, double* pdCurrentSample) const;

protected:
    // The host's input callback, as last set.
    AURenderCallbackInfo GetInputCallback() const { return m_inputCallback.Get(); }
    // The host's output buffers of the call being rendered.
    AudioBufferList* GetOutputBufferList() const { return m_pOutputList; }
    // Whether a list has the shape of the format and room for the frames.
    static bool BufferListFits(const AudioBufferList* pList, const AUStreamFormat& format, uint32_t cFrames);

private:
    OSStatus DoInitialize();
    OSStatus DoCleanup();
    OSStatus DoRender(uint32_t* puActionFlags, const AudioTimeStamp* pTimeStamp, uint32_t uBus, uint32_t cFrames,
                      AudioBufferList* pData);
    OSStatus DispatchGetPropertyInfo(uint32_t uId, uint32_t uScope, uint32_t uElement, uint32_t* pcbData,
                                     bool* pbWritable);
    OSStatus DispatchGetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, void* pData,
                                 uint32_t* pcbData);
    OSStatus DispatchSetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, const void* pData,
                                 uint32_t cbData);
    OSStatus CheckParameter(uint32_t uId, uint32_t uScope) const;
    // The bytes of a property whose size depends on the unit's answers; false
    // for a property of fixed size.
    bool IsVariableSize(uint32_t uId) const;
    OSStatus BuildVariableProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, std::vector<uint8_t>& bytes);

    bool m_bInitialized = false;
    uint32_t m_cMaxFrames = kcAUDefaultMaxFrames;
    AUIOElement m_input;
    AUIOElement m_output;
    AUGlobalScope m_globals;
    AUPreset m_presentPreset{-1, "Untitled"};
    CSharedRecord<HostCallbackInfo> m_hostCallbacks;
    AudioBufferList* m_pOutputList = nullptr;
    CSharedRecord<AURenderCallbackInfo> m_inputCallback;
};

/*
 * Implements the unit side of the Audio Unit component calls. ComponentEntryDispatch checks each
 * selector's argument count and unpacks the arguments for the Do* and Dispatch* steps. Every
 * property call runs GetPropertyInfo first to validate scope, element and size and to learn
 * writability, then calls GetProperty or SetProperty. Properties whose size depends on the unit
 * are built into a byte vector by BuildVariableProperty, both when their size is asked and again
 * when their value is read. Rendering checks the buffers before the unit's Render, and saved state
 * is a property list keyed by the unit's identity.
 */
#include "Velto/audiounit/layer/AUBase.h"

#include "Velto/audiounit/layer/AUText.h"

#include <cstring>

namespace
{
// Keys of the saved state. RestoreState requires the type, subtype and manufacturer entries and
// compares them with the component's own description.
const char kszKeyVersion[] = "version";
const char kszKeyType[] = "type";
const char kszKeySubtype[] = "subtype";
const char kszKeyManufacturer[] = "manufacturer";
const char kszKeyName[] = "name";

// Each argument slot holds a pointer-sized word: Argument reinterprets it as a pointer, while Word
// truncates it to 32 bits.
template <typename T>
T* Argument(const ComponentParameters& params, int iArgument)
{
    return reinterpret_cast<T*>(params.rgArguments[iArgument]);
}

uint32_t Word(const ComponentParameters& params, int iArgument)
{
    return static_cast<uint32_t>(params.rgArguments[iArgument]);
}

// Appends the raw bytes of cRecords records, so three uint32_t values add 12 bytes.
template <typename T>
void AppendRecords(std::vector<uint8_t>& bytes, const T* pRecords, size_t cRecords)
{
    const auto* p = reinterpret_cast<const uint8_t*>(pRecords);
    bytes.insert(bytes.end(), p, p + sizeof(T) * cRecords);
}

void CopyText(char* szTarget, size_t cchTarget, const std::string& strText)
{
    CopyUtf8Field(szTarget, cchTarget, strText.data(), strText.size());
}

// For example, 48000 Hz with 2 channels and bInterleaved 1 passes, while a rate of 0, 0 channels,
// or an interleave flag of 2 fails.
bool FormatIsValid(const AUStreamFormat& format)
{
    return format.dSampleRate > 0.0 && format.dSampleRate <= 1.0e6 && format.cChannelsPerFrame >= 1
        && format.cChannelsPerFrame <= kcAUMaxChannels && format.bInterleaved <= 1;
}
}

AUBase::AUBase(ComponentInstance instance) : ComponentBase(instance)
{
}

OSStatus AUBase::ComponentEntryDispatch(const ComponentParameters& params)
{
    // The argument count of each selector.
    auto needs = [&](int cArguments) { return params.cArguments >= cArguments; };
    switch (params.iWhat)
    {
    case kAUSelectInitialize:
        return DoInitialize();
    case kAUSelectUninitialize:
        return DoCleanup();
    case kAUSelectReset:
        // Any scope value numerically above kAUScopeOutput is rejected before the unit's Reset is
        // called.
        if (!needs(2))
            return kAUErrBadArgumentCount;
        if (Word(params, 0) > kAUScopeOutput)
            return kAUErrInvalidScope;
        return Reset(Word(params, 0), Word(params, 1));
    case kAUSelectGetPropertyInfo:
        if (!needs(5))
            return kAUErrBadArgumentCount;
        return DispatchGetPropertyInfo(Word(params, 0), Word(params, 1), Word(params, 2),
                                       Argument<uint32_t>(params, 3), Argument<bool>(params, 4));
    case kAUSelectGetProperty:
        if (!needs(5))
            return kAUErrBadArgumentCount;
        return DispatchGetProperty(Word(params, 0), Word(params, 1), Word(params, 2), Argument<void>(params, 3),
                                   Argument<uint32_t>(params, 4));
    case kAUSelectSetProperty:
        if (!needs(5))
            return kAUErrBadArgumentCount;
        return DispatchSetProperty(Word(params, 0), Word(params, 1), Word(params, 2),
                                   Argument<const void>(params, 3), Word(params, 4));
    // The result goes through a local so the host's float is written only when GetParameter
    // succeeds.
    case kAUSelectGetParameter: {
        if (!needs(4))
            return kAUErrBadArgumentCount;
        auto* pfValue = Argument<float>(params, 3);
        if (pfValue == nullptr)
            return kAUErrNullArgument;
        // Arguments 0 and 1 are the parameter id and scope; argument 2, the element, is passed
        // only to the unit.
        OSStatus result = CheckParameter(Word(params, 0), Word(params, 1));
        if (result != kAUNoErr)
            return result;
        float fValue = 0.0f;
        result = GetParameter(Word(params, 0), Word(params, 1), Word(params, 2), fValue);
        if (result == kAUNoErr)
            *pfValue = fValue;
        return result;
    }
    case kAUSelectSetParameter: {
        if (!needs(5))
            return kAUErrBadArgumentCount;
        const auto* pfValue = Argument<const float>(params, 3);
        if (pfValue == nullptr)
            return kAUErrNullArgument;
        OSStatus result = CheckParameter(Word(params, 0), Word(params, 1));
        if (result != kAUNoErr)
            return result;
        // Argument 4 is the frame offset within the next render at which the value applies.
        return SetParameter(Word(params, 0), Word(params, 1), Word(params, 2), *pfValue, Word(params, 4));
    }
    case kAUSelectRender:
        if (!needs(5))
            return kAUErrBadArgumentCount;
        // Arguments are the action flags, time stamp, bus, frame count and output list; DoRender
        // checks each of them.
        return DoRender(Argument<uint32_t>(params, 0), Argument<const AudioTimeStamp>(params, 1), Word(params, 2),
                        Word(params, 3), Argument<AudioBufferList>(params, 4));
    default:
        return kAUErrUnknownSelector;
    }
}

OSStatus AUBase::DoInitialize()
{
    // Initialising twice is a no-op. The flag is set only on success, so a failed Initialize can
    // be retried.
    if (m_bInitialized)
        return kAUNoErr;
    OSStatus result = Initialize();
    if (result == kAUNoErr)
        m_bInitialized = true;
    return result;
}

OSStatus AUBase::DoCleanup()
{
    // Cleanup runs only for an initialised unit, and this always reports success.
    if (m_bInitialized)
        Cleanup();
    m_bInitialized = false;
    return kAUNoErr;
}

// A non-interleaved format needs one single-channel buffer per channel; an interleaved one needs a
// single buffer with every channel. Stereo at 512 frames needs two buffers of at least 2048 bytes
// each, or one of at least 4096. The 64-bit product keeps large frame counts from wrapping.
bool AUBase::BufferListFits(const AudioBufferList* pList, const AUStreamFormat& format, uint32_t cFrames)
{
    const bool bInterleaved = format.bInterleaved != 0;
    const uint32_t cBuffers = bInterleaved ? 1 : format.cChannelsPerFrame;
    const uint32_t cChannelsEach = bInterleaved ? format.cChannelsPerFrame : 1;
    if (pList == nullptr || pList->cBuffers != cBuffers)
        return false;
    const uint64_t cbNeeded = uint64_t(cFrames) * cChannelsEach * sizeof(float);
    for (uint32_t iBuffer = 0; iBuffer < cBuffers; ++iBuffer)
    {
        const AudioBuffer& buffer = pList->rgBuffers[iBuffer];
        if (buffer.cChannels != cChannelsEach || buffer.cbData < cbNeeded || buffer.pData == nullptr
            || reinterpret_cast<uintptr_t>(buffer.pData) % alignof(float) != 0)
            return false;
    }
    return true;
}

OSStatus AUBase::DoRender(uint32_t* puActionFlags, const AudioTimeStamp* pTimeStamp, uint32_t uBus,
                          uint32_t cFrames, AudioBufferList* pData)
{
    // Checks run in order: null pointers, initialisation, bus 0, the frame limit, then the buffer
    // shape against the output format.
    if (puActionFlags == nullptr || pTimeStamp == nullptr || pData == nullptr)
        return kAUErrNullArgument;
    if (!m_bInitialized)
        return kAUErrNotInitialized;
    if (uBus != 0)
        return kAUErrInvalidElement;
    if (cFrames > m_cMaxFrames)
        return kAUErrTooManyFrames;
    if (!BufferListFits(pData, m_output.GetStreamFormat(), cFrames))
        return kAUErrBadBufferList;
    // The list is visible through GetOutputBufferList only while Render runs and is null at all
    // other times.
    m_pOutputList = pData;
    OSStatus result = Render(*puActionFlags, *pTimeStamp, cFrames);
    m_pOutputList = nullptr;
    return result;
}

AUIOElement* AUBase::GetInput(uint32_t uElement)
{
    // Any other element is reported by throwing the status rather than returning it.
    if (uElement != 0)
        throw OSStatus(kAUErrInvalidElement);
    return &m_input;
}

AUIOElement* AUBase::GetOutput(uint32_t uElement)
{
    if (uElement != 0)
        throw OSStatus(kAUErrInvalidElement);
    return &m_output;
}

bool AUBase::IsVariableSize(uint32_t uId) const
{
    switch (uId)
    {
    case kAUPropertyClassInfo:
    case kAUPropertyParameterList:
    case kAUPropertyParameterValueStrings:
    case kAUPropertyFactoryPresets:
    case kAUPropertySupportedNumChannels:
    case kAUPropertyCustomUIComponents:
        return true;
    default:
        return false;
    }
}

OSStatus AUBase::BuildVariableProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, std::vector<uint8_t>& bytes)
{
    // Cleared first, so a failing case reports zero bytes.
    bytes.clear();
    switch (uId)
    {
    case kAUPropertyClassInfo: {
        CPropertyList state;
        OSStatus result = SaveState(state);
        if (result == kAUNoErr)
            bytes = state.Serialise();
        return result;
    }
    case kAUPropertyParameterList:
        // Parameter ids 0 through n - 1, each as a uint32_t: three parameters give 12 bytes.
        for (uint32_t uParameter = 0; uParameter < uint32_t(m_globals.GetNumberOfParameters()); ++uParameter)
            AppendRecords(bytes, &uParameter, 1);
        return kAUNoErr;
    case kAUPropertyParameterValueStrings: {
        // Here the element carries the parameter id. On failure the list stays empty and the error
        // is returned.
        OSStatus result = CheckParameter(uElement, uScope);
        std::vector<std::string> strings;
        if (result == kAUNoErr)
            result = GetParameterValueStrings(uScope, uElement, &strings);
        for (const std::string& strText : strings)
        {
            AUValueString record;
            CopyText(record.sz, sizeof record.sz, strText);
            AppendRecords(bytes, &record, 1);
        }
        return result;
    }
    case kAUPropertyFactoryPresets: {
        std::vector<AUPreset> presets;
        OSStatus result = GetPresets(&presets);
        if (result == kAUNoErr)
            AppendRecords(bytes, presets.data(), presets.size());
        return result;
    }
    case kAUPropertySupportedNumChannels: {
        const AUChannelInfo* pInfo = nullptr;
        uint32_t cInfo = SupportedNumChannels(&pInfo);
        // A unit that reports no channel configurations does not have this property.
        if (cInfo == 0 || pInfo == nullptr)
            return kAUErrInvalidProperty;
        AppendRecords(bytes, pInfo, cInfo);
        return kAUNoErr;
    }
    case kAUPropertyCustomUIComponents: {
        int cDescriptions = GetNumCustomUIComponents();
        if (cDescriptions <= 0)
            return kAUErrInvalidProperty;
        // The vector is sized from the unit's count and then filled in place by the unit.
        std::vector<ComponentDescription> descriptions(size_t(cDescriptions), ComponentDescription{});
        GetUIComponentDescs(descriptions.data());
        AppendRecords(bytes, descriptions.data(), descriptions.size());
        return kAUNoErr;
    }
    default:
        return kAUErrInvalidProperty;
    }
}

OSStatus AUBase::GetPropertyInfo(uint32_t uId, uint32_t uScope, uint32_t uElement, uint32_t& cbData,
                                 bool& bWritable)
{
    bWritable = false;
    // The stream format exists only on the input and output scopes, at element 0; its writability
    // is left to the unit.
    if (uId == kAUPropertyStreamFormat)
    {
        if (uScope != kAUScopeInput && uScope != kAUScopeOutput)
            return kAUErrInvalidScope;
        if (uElement != 0)
            return kAUErrInvalidElement;
        cbData = sizeof(AUStreamFormat);
        bWritable = StreamFormatWritable(uScope, uElement);
        return kAUNoErr;
    }
    if (uId == kAUPropertySetRenderCallback)
    {
        if (uScope != kAUScopeInput)
            return kAUErrInvalidScope;
        if (uElement != 0)
            return kAUErrInvalidElement;
        cbData = sizeof(AURenderCallbackInfo);
        bWritable = true;
        return kAUNoErr;
    }
    // All remaining fixed-size properties live only in the global scope.
    if (uScope != kAUScopeGlobal)
        return kAUErrInvalidScope;
    switch (uId)
    {
    case kAUPropertyMaximumFramesPerSlice:
        cbData = sizeof(uint32_t);
        // The frame limit can be changed only before initialisation.
        bWritable = !m_bInitialized;
        return kAUNoErr;
    case kAUPropertyParameterInfo:
        cbData = sizeof(AudioUnitParameterInfo);
        // The element is taken as the parameter id, so an unknown id makes the whole property
        // invalid.
        return CheckParameter(uElement, uScope);
    case kAUPropertyPresentPreset:
        cbData = sizeof(AUPreset);
        bWritable = true;
        return kAUNoErr;
    case kAUPropertyLatency:
        cbData = sizeof(double);
        return kAUNoErr;
    case kAUPropertyTailTime:
        if (!SupportsTail())
            return kAUErrInvalidProperty;
        cbData = sizeof(double);
        return kAUNoErr;
    case kAUPropertyHostCallbacks:
        cbData = sizeof(HostCallbackInfo);
        bWritable = true;
        return kAUNoErr;
    default:
        break;
    }
    // The size of a variable property is the length of its freshly built bytes. Among them only
    // ClassInfo is writable.
    if (!IsVariableSize(uId))
        return kAUErrInvalidProperty;
    std::vector<uint8_t> bytes;
    OSStatus result = BuildVariableProperty(uId, uScope, uElement, bytes);
    cbData = static_cast<uint32_t>(bytes.size());
    bWritable = uId == kAUPropertyClassInfo;
    return result;
}

OSStatus AUBase::GetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, void* pData)
{
    switch (uId)
    {
    case kAUPropertyStreamFormat: {
        // GetPropertyInfo has already limited the scope to input or output and the element to 0.
        AUStreamFormat format = (uScope == kAUScopeInput ? GetInput(uElement) : GetOutput(uElement))->GetStreamFormat();
        std::memcpy(pData, &format, sizeof format);
        return kAUNoErr;
    }
    case kAUPropertyMaximumFramesPerSlice:
        std::memcpy(pData, &m_cMaxFrames, sizeof m_cMaxFrames);
        return kAUNoErr;
    case kAUPropertyParameterInfo: {
        AudioUnitParameterInfo info{};
        OSStatus result = GetParameterInfo(uScope, uElement, info);
        if (result == kAUNoErr)
            std::memcpy(pData, &info, sizeof info);
        return result;
    }
    // The preset record is copied as stored, including its name.
    case kAUPropertyPresentPreset:
        std::memcpy(pData, &m_presentPreset, sizeof m_presentPreset);
        return kAUNoErr;
    case kAUPropertyLatency:
    case kAUPropertyTailTime: {
        // Latency and tail share the same eight-byte layout and differ only in their source.
        double dSeconds = uId == kAUPropertyLatency ? GetLatency() : GetTailTime();
        std::memcpy(pData, &dSeconds, sizeof dSeconds);
        return kAUNoErr;
    }
    default:
        // Write-only properties (callbacks) and unknown ids.
        return kAUErrInvalidProperty;
    }
}

OSStatus AUBase::SetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, const void* pData, uint32_t cbData)
{
    switch (uId)
    {
    case kAUPropertyStreamFormat: {
        AUStreamFormat format;
        // An invalid format is refused and the element keeps its previous format.
        std::memcpy(&format, pData, sizeof format);
        if (!FormatIsValid(format))
            return kAUErrFormatNotSupported;
        (uScope == kAUScopeInput ? GetInput(uElement) : GetOutput(uElement))->SetStreamFormat(format);
        return kAUNoErr;
    }
    case kAUPropertyMaximumFramesPerSlice: {
        uint32_t cFrames;
        std::memcpy(&cFrames, pData, sizeof cFrames);
        // Accepted values run from 1 to kcAUMaxFramesLimit.
        if (cFrames == 0 || cFrames > kcAUMaxFramesLimit)
            return kAUErrInvalidPropertyValue;
        m_cMaxFrames = cFrames;
        return kAUNoErr;
    }
    case kAUPropertyPresentPreset: {
        AUPreset preset;
        std::memcpy(&preset, pData, sizeof preset);
        // The host's name is forced to end with a terminator, whatever its bytes.
        preset.szName[sizeof preset.szName - 1] = '\0';
        // A non-negative number selects a factory preset through the unit; a negative one is a
        // user preset, stored as given.
        if (preset.iNumber >= 0)
            return NewFactoryPresetSet(preset);
        m_presentPreset = preset;
        return kAUNoErr;
    }
    case kAUPropertyHostCallbacks: {
        HostCallbackInfo callbacks;
        std::memcpy(&callbacks, pData, sizeof callbacks);
        // Stored in a CSharedRecord so the render thread always reads a complete copy.
        m_hostCallbacks.Set(callbacks);
        return kAUNoErr;
    }
    case kAUPropertySetRenderCallback: {
        AURenderCallbackInfo callback;
        std::memcpy(&callback, pData, sizeof callback);
        m_inputCallback.Set(callback);
        return kAUNoErr;
    }
    case kAUPropertyClassInfo: {
        CPropertyList state;
        // The bytes must parse as a property list before RestoreState checks the unit's identity.
        if (!state.Parse(static_cast<const uint8_t*>(pData), cbData))
            return kAUErrInvalidPropertyValue;
        return RestoreState(state);
    }
    default:
        return kAUErrInvalidProperty;
    }
}

OSStatus AUBase::DispatchGetPropertyInfo(uint32_t uId, uint32_t uScope, uint32_t uElement, uint32_t* pcbData,
                                         bool* pbWritable)
{
    // Both out pointers are optional and are written only when the lookup succeeds.
    uint32_t cbData = 0;
    bool bWritable = false;
    OSStatus result = GetPropertyInfo(uId, uScope, uElement, cbData, bWritable);
    if (result != kAUNoErr)
        return result;
    if (pcbData != nullptr)
        *pcbData = cbData;
    if (pbWritable != nullptr)
        *pbWritable = bWritable;
    return kAUNoErr;
}

OSStatus AUBase::DispatchGetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, void* pData,
                                     uint32_t* pcbData)
{
    // The host's capacity comes in through *pcbData, and the size actually written goes back out
    // through it.
    if (pData == nullptr || pcbData == nullptr)
        return kAUErrNullArgument;
    uint32_t cbProperty = 0;
    bool bWritable = false;
    OSStatus result = GetPropertyInfo(uId, uScope, uElement, cbProperty, bWritable);
    if (result != kAUNoErr)
        return result;
    if (IsVariableSize(uId) && uScope == kAUScopeGlobal)
    {
        // Built again: the answer may have changed since its size was asked.
        std::vector<uint8_t> bytes;
        result = BuildVariableProperty(uId, uScope, uElement, bytes);
        if (result != kAUNoErr)
            return result;
        // Nothing is copied when the host's buffer is too small: four parameters make 16 bytes, so
        // a capacity of 12 fails.
        if (bytes.size() > *pcbData)
            return kAUErrBadPropertySize;
        std::memcpy(pData, bytes.data(), bytes.size());
        *pcbData = static_cast<uint32_t>(bytes.size());
        return kAUNoErr;
    }
    // Fixed properties need at least their full size and report exactly that size back.
    if (*pcbData < cbProperty)
        return kAUErrBadPropertySize;
    result = GetProperty(uId, uScope, uElement, pData);
    if (result == kAUNoErr)
        *pcbData = cbProperty;
    return result;
}

OSStatus AUBase::DispatchSetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, const void* pData,
                                     uint32_t cbData)
{
    // Writes must target writable properties, and fixed ones must match their size exactly; for
    // example, the frame limit takes exactly 4 bytes.
    if (pData == nullptr)
        return kAUErrNullArgument;
    uint32_t cbProperty = 0;
    bool bWritable = false;
    OSStatus result = GetPropertyInfo(uId, uScope, uElement, cbProperty, bWritable);
    if (result != kAUNoErr)
        return result;
    if (!bWritable)
        return kAUErrPropertyNotWritable;
    if (!(IsVariableSize(uId) && uScope == kAUScopeGlobal) && cbData != cbProperty)
        return kAUErrBadPropertySize;
    return SetProperty(uId, uScope, uElement, pData, cbData);
}

OSStatus AUBase::CheckParameter(uint32_t uId, uint32_t uScope) const
{
    // Only global parameters exist, indexed 0 through GetNumberOfParameters() - 1.
    if (uScope != kAUScopeGlobal)
        return kAUErrInvalidScope;
    if (uId >= uint32_t(m_globals.GetNumberOfParameters()))
        return kAUErrInvalidParameter;
    return kAUNoErr;
}

// These defaults refuse every parameter until a unit overrides them.
OSStatus AUBase::GetParameter(uint32_t, uint32_t, uint32_t, float&)
{
    return kAUErrInvalidParameter;
}

OSStatus AUBase::SetParameter(uint32_t, uint32_t, uint32_t, float, uint32_t)
{
    return kAUErrInvalidParameter;
}

OSStatus AUBase::GetParameterInfo(uint32_t, uint32_t, AudioUnitParameterInfo&)
{
    return kAUErrInvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(uint32_t, uint32_t, std::vector<std::string>*)
{
    return kAUErrInvalidProperty;
}

OSStatus AUBase::SaveState(CPropertyList& state)
{
    const ComponentDescription& description = GetComponentDescription();
    // The version is saved but never checked on restore; the three identity numbers are stored as
    // integers.
    state.SetInteger(kszKeyVersion, Version());
    state.SetInteger(kszKeyType, description.uType);
    state.SetInteger(kszKeySubtype, description.uSubtype);
    state.SetInteger(kszKeyManufacturer, description.uManufacturer);
    state.SetText(kszKeyName, m_presentPreset.szName);
    return kAUNoErr;
}

OSStatus AUBase::RestoreState(const CPropertyList& state)
{
    const ComponentDescription& description = GetComponentDescription();
    const int64_t* piType = state.GetInteger(kszKeyType);
    const int64_t* piSubtype = state.GetInteger(kszKeySubtype);
    const int64_t* piManufacturer = state.GetInteger(kszKeyManufacturer);
    // All three identity entries must be present and equal to this component's own.
    if (piType == nullptr || piSubtype == nullptr || piManufacturer == nullptr || *piType != description.uType
        || *piSubtype != description.uSubtype || *piManufacturer != description.uManufacturer)
        return kAUErrInvalidPropertyValue;
    // The name is optional; when present it becomes a user preset numbered -1.
    if (const std::string* pstrName = state.GetText(kszKeyName))
    {
        AUPreset preset{-1, {}};
        CopyText(preset.szName, sizeof preset.szName, *pstrName);
        m_presentPreset = preset;
    }
    return kAUNoErr;
}

OSStatus AUBase::CallHostBeatAndTempo(double* pdCurrentBeat, double* pdTempo) const
{
    // A copy is taken under the spin, so the host callback runs without holding it.
    HostCallbackInfo callbacks = m_hostCallbacks.Get();
    if (callbacks.pfnBeatAndTempo == nullptr)
        return kAUErrNoHostCallback;
    return callbacks.pfnBeatAndTempo(callbacks.pUserData, pdCurrentBeat, pdTempo);
}

OSStatus AUBase::CallHostMusicalTimeLocation(float* pfNumerator, uint32_t* puDenominator, double* pdDownBeat) const
{
    HostCallbackInfo callbacks = m_hostCallbacks.Get();
    if (callbacks.pfnMusicalTimeLocation == nullptr)
        return kAUErrNoHostCallback;
    return callbacks.pfnMusicalTimeLocation(callbacks.pUserData, pfNumerator, puDenominator, pdDownBeat);
}

OSStatus AUBase::CallHostTransportState(uint32_t* pbIsPlaying, double* pdCurrentSample) const
{
    HostCallbackInfo callbacks = m_hostCallbacks.Get();
    if (callbacks.pfnTransportState == nullptr)
        return kAUErrNoHostCallback;
    return callbacks.pfnTransportState(callbacks.pUserData, pbIsPlaying, pdCurrentSample);
}

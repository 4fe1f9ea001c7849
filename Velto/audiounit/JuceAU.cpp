/*
 * Adapts a JUCE plug-in core to the Audio Unit base class, one adapter per host instance. The
 * constructor registers with the instance registry and takes ownership of the core. Every later
 * call first checks that the core is present. Host MIDI is queued under a spin lock and swapped to
 * the render side at each block. ProcessBufferLists maps the host's mono or interleaved buffers
 * onto one set of channel pointers for processBlock. The adapter also serves as the core's play
 * head and listener, turning parameter changes and gestures into host events and view
 * notifications.
 */
#include "Velto/audiounit/JuceAU.h"

#include "Velto/audiounit/CAUInstanceRegistry.h"
#include "Velto/audiounit/JuceAUView.h"
#include "Velto/audiounit/layer/AUEvents.h"
#include "Velto/audiounit/layer/AUText.h"

#include <algorithm>
#include <cstring>

// The plug-in's factory; the constructor takes ownership of what it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// The core's parameters are described through JUCE's index-based calls.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
// The key under which the core's state blob sits in the unit's property list, used by both
// SaveState and RestoreState.
const char kszStateKey[] = "jucePluginState";
// MIDI storage made at preparation, so adding a block's events rarely allocates.
const int kcbMidiReserve = 2048;

// Passes the UTF-8 bytes and their length to CopyUtf8Field, which fills the fixed-size field of
// the given capacity.
void CopyUtf8(char* szTarget, size_t cchTarget, const juce::String& strText)
{
    const char* szUtf8 = strText.toRawUTF8();
    CopyUtf8Field(szTarget, cchTarget, szUtf8, std::strlen(szUtf8));
}

// Matching is exact and case-sensitive. For example, "Hz" gives hertz, but "HZ" gives custom, and
// GetParameterInfo then copies the label as the unit name. An empty label gives generic.
uint32_t UnitOfLabel(const juce::String& strLabel)
{
    struct Unit
    {
        const char* szLabel;
        uint32_t uUnit;
    };
    static const Unit krgUnits[] = {{"Hertz", kAUUnitHertz},  {"Hz", kAUUnitHertz},
                                    {"%", kAUUnitPercent},    {"Cents", kAUUnitCents},
                                    {"cents", kAUUnitCents},  {"st", kAUUnitRelativeSemiTones},
                                    {"semitones", kAUUnitRelativeSemiTones},
                                    {"ms", kAUUnitMilliseconds}, {"dB", kAUUnitDecibels}};
    for (const Unit& unit : krgUnits)
        if (strLabel == unit.szLabel)
            return unit.uUnit;
    return strLabel.isEmpty() ? kAUUnitGeneric : kAUUnitCustom;
}

// Any name outside the table, including an empty one, adds no curve flag.
uint32_t DisplayFlagOfCurve(const char* szCurve)
{
    struct Curve
    {
        const char* szName;
        uint32_t uFlag;
    };
    static const Curve krgCurves[] = {{"squared", kAUParameterFlagCurveSquared},
                                      {"squareroot", kAUParameterFlagCurveSquareRoot},
                                      {"cubed", kAUParameterFlagCurveCubed},
                                      {"cuberoot", kAUParameterFlagCurveCubeRoot}};
    for (const Curve& curve : krgCurves)
        if (std::strcmp(szCurve, curve.szName) == 0)
            return curve.uFlag;
    return 0;
}

// 29.97 is expressed as base 30 with pull-down. An unknown type gives an empty optional, so the
// play head reports no frame rate.
juce::Optional<juce::AudioPlayHead::FrameRate> FrameRateOfSmpte(uint32_t uType)
{
    using FrameRate = juce::AudioPlayHead::FrameRate;
    switch (uType)
    {
    case kSMPTE24:
        return FrameRate().withBaseRate(24);
    case kSMPTE25:
        return FrameRate().withBaseRate(25);
    case kSMPTE30Drop:
        return FrameRate().withBaseRate(30).withDrop();
    case kSMPTE30:
        return FrameRate().withBaseRate(30);
    case kSMPTE2997:
        return FrameRate().withBaseRate(30).withPullDown();
    case kSMPTE2997Drop:
        return FrameRate().withBaseRate(30).withPullDown().withDrop();
    default:
        return {};
    }
}
}

// Registration comes first so JUCE's GUI support is running before createPluginFilter builds the
// core.
JuceAU::JuceAU(ComponentInstance instance) : AUMIDIEffectBase(instance)
{
    CAUInstanceRegistry::AddUnit(this);
    for (int i = 0; i < kcIdentityChannelConfigurations; ++i)
        m_rgChannelInfo[i] = {krgIdentityChannelConfigurations[i].cInputs,
                              krgIdentityChannelConfigurations[i].cOutputs};
    try
    {
        // If the factory returns something that is not a CQELAudioProcessor, the unique_ptr
        // deletes it and m_pCore stays null.
        std::unique_ptr<juce::AudioProcessor> pProcessor(createPluginFilter());
        if (auto* pCore = dynamic_cast<CQELAudioProcessor*>(pProcessor.get()))
        {
            // The pointer is released before it is reset into m_pCore, so the object is never
            // owned twice.
            pProcessor.release();
            m_pCore.reset(pCore);
            m_pCore->setPlayHead(this);
            m_pCore->addListener(this);
            Globals()->UseIndexedParameters(m_pCore->getNumParameters());
        }
    }
    catch (...)
    {
        // A constructor that throws never reaches the destructor, so the registration is undone
        // here before the exception goes on.
        CAUInstanceRegistry::RemoveUnit(this);
        throw;
    }
}

// Each view is popped before UnitClosing is called, so a view that detaches itself during the call
// finds nothing left to remove.
JuceAU::~JuceAU()
{
    // Views still open let go of the editor and forget the core first.
    while (!m_vViews.empty())
    {
        JuceAUView* pView = m_vViews.back();
        m_vViews.pop_back();
        pView->UnitClosing();
    }
    // The listener is removed before the core is destroyed, and the unit is unregistered last so
    // JUCE stays up while the core is torn down.
    if (m_pCore != nullptr)
        m_pCore->removeListener(this);
    m_pCore.reset();
    CAUInstanceRegistry::RemoveUnit(this);
}

OSStatus JuceAU::Initialize()
{
    // The current input and output channel counts must match one entry of the identity table. For
    // example, stereo in and stereo out pass only if a {2, 2} entry exists.
    const uint32_t cInputs = GetInput(0)->GetStreamFormat().cChannelsPerFrame;
    const uint32_t cOutputs = GetOutput(0)->GetStreamFormat().cChannelsPerFrame;
    bool bSupported = false;
    for (const AUChannelInfo& info : m_rgChannelInfo)
        bSupported = bSupported || (uint32_t(info.cInputs) == cInputs && uint32_t(info.cOutputs) == cOutputs);
    if (!bSupported)
        return kAUErrFormatNotSupported;
    AUEffectBase::Initialize();
    Prepare();
    return kAUNoErr;
}

// Without a core this returns early and m_bPrepared stays false, so rendering produces silence.
void JuceAU::Prepare()
{
    if (m_pCore == nullptr)
        return;
    const double dSampleRate = GetOutput(0)->GetStreamFormat().dSampleRate;
    const int cBlock = int(GetMaxFramesPerSlice());
    const int cInputs = int(GetInput(0)->GetStreamFormat().cChannelsPerFrame);
    const int cOutputs = int(GetOutput(0)->GetStreamFormat().cChannelsPerFrame);
    m_pCore->setPlayConfigDetails(cInputs, cOutputs, dSampleRate, cBlock);
    // Scratch holds one channel per input and output, plus 32 samples of headroom. For example, 2
    // in, 2 out and 512 frames give 4 channels of 544 samples.
    m_scratch.setSize(cInputs + cOutputs, cBlock + 32);
    m_scratch.clear();
    m_pCore->prepareToPlay(dSampleRate, cBlock);
    {
        // The host's MIDI thread may be adding events right now, so the pending buffer is only
        // touched under the lock.
        const juce::SpinLock::ScopedLockType lock(m_midiLock);
        m_pendingMidi.clear();
        m_pendingMidi.ensureSize(kcbMidiReserve);
    }
    m_renderMidi.clear();
    m_renderMidi.ensureSize(kcbMidiReserve);
    // There is one more entry than the larger channel count, because ProcessBufferLists uses size
    // minus one as its slot count. A 2/2 layout gives 3 entries and 2 slots.
    m_vChannels.assign(size_t(std::max(cInputs, cOutputs) + 1), nullptr);
    m_bPrepared = true;
}

// Scratch shrinks back to its default size, and m_bPrepared is cleared so renders output silence
// until the next Prepare.
void JuceAU::Cleanup()
{
    AUEffectBase::Cleanup();
    if (m_pCore != nullptr)
        m_pCore->releaseResources();
    m_scratch.setSize(2, 16);
    {
        const juce::SpinLock::ScopedLockType lock(m_midiLock);
        m_pendingMidi.clear();
    }
    m_renderMidi.clear();
    m_bPrepared = false;
}

// Reset prepares the unit if that has not happened yet, so a reset before any render still leaves
// the core ready.
OSStatus JuceAU::Reset(uint32_t uScope, uint32_t uElement)
{
    if (!m_bPrepared)
        Prepare();
    if (m_pCore != nullptr)
        m_pCore->reset();
    return AUEffectBase::Reset(uScope, uElement);
}

OSStatus JuceAU::GetPropertyInfo(uint32_t uId, uint32_t uScope, uint32_t uElement, uint32_t& cbData,
                                 bool& bWritable)
{
    if (uScope == kAUScopeGlobal)
    {
        switch (uId)
        {
        // Offline render is the only writable property of the three; it is stored in the core, not
        // in the adapter.
        case kAUPropertyOfflineRender:
            cbData = sizeof(uint32_t);
            bWritable = true;
            return kAUNoErr;
        case kJuceAUPropertyAlwaysOne:
            cbData = sizeof(uint32_t);
            bWritable = false;
            return kAUNoErr;
        case kJuceAUPropertyCoreAndAdapter:
            cbData = sizeof(JuceAUCoreAndAdapter);
            bWritable = false;
            return kAUNoErr;
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetPropertyInfo(uId, uScope, uElement, cbData, bWritable);
}

OSStatus JuceAU::GetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, void* pData)
{
    if (uScope == kAUScopeGlobal)
    {
        switch (uId)
        {
        // Copies both pointers into the caller's buffer, whose size GetPropertyInfo gave. The core
        // pointer is null when there is no core.
        case kJuceAUPropertyCoreAndAdapter: {
            JuceAUCoreAndAdapter both{m_pCore.get(), this};
            std::memcpy(pData, &both, sizeof both);
            return kAUNoErr;
        }
        case kAUPropertyOfflineRender: {
            // The value is read back from the core, so it reflects the last SetProperty and reads
            // 0 without a core.
            uint32_t uOffline = m_pCore != nullptr && m_pCore->isNonRealtime() ? 1 : 0;
            std::memcpy(pData, &uOffline, sizeof uOffline);
            return kAUNoErr;
        }
        case kJuceAUPropertyAlwaysOne: {
            uint32_t uOne = 1;
            std::memcpy(pData, &uOne, sizeof uOne);
            return kAUNoErr;
        }
        default:
            break;
        }
    }
    return AUMIDIEffectBase::GetProperty(uId, uScope, uElement, pData);
}

OSStatus JuceAU::SetProperty(uint32_t uId, uint32_t uScope, uint32_t uElement, const void* pData, uint32_t cbData)
{
    if (uScope == kAUScopeGlobal && uId == kAUPropertyOfflineRender)
    {
        uint32_t uOffline;
        // Any non-zero value means offline rendering.
        std::memcpy(&uOffline, pData, sizeof uOffline);
        if (m_pCore != nullptr)
            m_pCore->setNonRealtime(uOffline != 0);
        return kAUNoErr;
    }
    return AUMIDIEffectBase::SetProperty(uId, uScope, uElement, pData, cbData);
}

OSStatus JuceAU::GetParameter(uint32_t uId, uint32_t uScope, uint32_t uElement, float& fValue)
{
    // Global parameter IDs are used directly as the core's parameter indices, read in display
    // units. Without a core, fValue is left as the caller passed it.
    if (uScope != kAUScopeGlobal)
        return AUMIDIEffectBase::GetParameter(uId, uScope, uElement, fValue);
    if (m_pCore != nullptr)
        fValue = m_pCore->getParameterDisplayValue(int(uId));
    return kAUNoErr;
}

OSStatus JuceAU::SetParameter(uint32_t uId, uint32_t uScope, uint32_t uElement, float fValue, uint32_t uFrameOffset)
{
    if (uScope != kAUScopeGlobal)
        return AUMIDIEffectBase::SetParameter(uId, uScope, uElement, fValue, uFrameOffset);
    if (m_pCore != nullptr)
        m_pCore->setParameterDisplayValue(int(uId), fValue);
    return kAUNoErr;
}

OSStatus JuceAU::Render(uint32_t& uActionFlags, const AudioTimeStamp& timeStamp, uint32_t cFrames)
{
    // The timestamp's SMPTE record is kept so getPosition can report a frame rate during this
    // block.
    m_lastSmpte = timeStamp.smpte;
    return AUEffectBase::Render(uActionFlags, timeStamp, cFrames);
}

OSStatus JuceAU::GetParameterInfo(uint32_t uScope, uint32_t uId, AudioUnitParameterInfo& info)
{
    // IDs at or past the core's parameter count are rejected, as are non-global scopes and a
    // missing core.
    if (uScope != kAUScopeGlobal || m_pCore == nullptr || int(uId) >= m_pCore->getNumParameters())
        return kAUErrInvalidParameter;
    const int iIndex = int(uId);
    info = AudioUnitParameterInfo{};
    info.uFlags = kAUParameterFlagReadable | kAUParameterFlagWritable | kAUParameterFlagHasName;
    const juce::String strName = m_pCore->getParameterName(iIndex);
    // A parameter without a name, or one the core marks as not automatable, is flagged
    // non-real-time.
    if (strName.isEmpty() || !m_pCore->isParameterAutomatable(iIndex))
        info.uFlags |= kAUParameterFlagNonRealTime;
    if (m_pCore->isMetaParameter(iIndex))
        info.uFlags |= kAUParameterFlagMeta;
    CopyUtf8(info.szName, sizeof info.szName, strName);
    CopyUtf8(info.szCName, sizeof info.szCName, strName);
    info.fMinValue = m_pCore->getParameterMinimum(iIndex);
    info.fMaxValue = m_pCore->getParameterMaximum(iIndex);
    info.fDefaultValue = m_pCore->getParameterDefaultDisplayValue(iIndex);

    char szCurve[32] = {};
    m_pCore->getParameterCurveName(iIndex, szCurve);
    // Forces a terminator whatever the core wrote into the 32-byte buffer.
    szCurve[sizeof szCurve - 1] = '\0';
    // An "enum" curve makes the parameter indexed and returns early, without a curve flag or unit.
    if (std::strcmp(szCurve, "enum") == 0)
    {
        info.uUnit = kAUUnitIndexed;
        return kAUNoErr;
    }
    info.uFlags |= DisplayFlagOfCurve(szCurve);
    const juce::String strLabel = m_pCore->getParameterUnitLabel(iIndex);
    info.uUnit = UnitOfLabel(strLabel);
    if (info.uUnit == kAUUnitCustom)
        CopyUtf8(info.szUnitName, sizeof info.szUnitName, strLabel);
    return kAUNoErr;
}

// The base state is saved first. The core's blob is added only when it is non-empty, and
// RestoreState skips a missing or empty blob.
OSStatus JuceAU::SaveState(CPropertyList& state)
{
    OSStatus result = AUMIDIEffectBase::SaveState(state);
    if (result != kAUNoErr)
        return result;
    if (m_pCore != nullptr)
    {
        juce::MemoryBlock blob;
        m_pCore->getCurrentProgramStateInformation(blob);
        if (blob.getSize() > 0)
        {
            const auto* pBytes = static_cast<const uint8_t*>(blob.getData());
            state.SetBytes(kszStateKey, CPropertyList::Bytes(pBytes, pBytes + blob.getSize()));
        }
    }
    return kAUNoErr;
}

OSStatus JuceAU::RestoreState(const CPropertyList& state)
{
    OSStatus result = AUMIDIEffectBase::RestoreState(state);
    if (result != kAUNoErr)
        return result;
    const CPropertyList::Bytes* pBlob = state.GetBytes(kszStateKey);
    if (m_pCore != nullptr && pBlob != nullptr && !pBlob->empty())
        m_pCore->setCurrentProgramStateInformation(pBlob->data(), int(pBlob->size()));
    return kAUNoErr;
}

// Appends one string per integer from the minimum to the maximum, inclusive, with both ends
// truncated toward zero. For example, a range of 0 to 3 gives 4 strings. The vector is appended
// to, not cleared.
OSStatus JuceAU::GetParameterValueStrings(uint32_t uScope, uint32_t uId, std::vector<std::string>* pStrings)
{
    if (pStrings == nullptr || m_pCore == nullptr)
        return kAUNoErr;
    const int iIndex = int(uId);
    const int iLast = int(m_pCore->getParameterMaximum(iIndex));
    for (int iValue = int(m_pCore->getParameterMinimum(iIndex)); iValue <= iLast; ++iValue)
        pStrings->push_back(m_pCore->getParameterValueText(iIndex, iValue).toStdString());
    return kAUNoErr;
}

OSStatus JuceAU::GetPresets(std::vector<AUPreset>* pPresets)
{
    if (pPresets == nullptr || m_pCore == nullptr)
        return kAUNoErr;
    for (int iProgram = 0; iProgram < m_pCore->getNumPrograms(); ++iProgram)
    {
        // A preset's number is its program index, which NewFactoryPresetSet relies on.
        AUPreset preset{iProgram, {}};
        CopyUtf8(preset.szName, sizeof preset.szName, m_pCore->getProgramName(iProgram));
        pPresets->push_back(preset);
    }
    return kAUNoErr;
}

OSStatus JuceAU::NewFactoryPresetSet(const AUPreset& preset)
{
    // Numbers outside 0 to the program count minus 1 are rejected before the program changes.
    if (m_pCore == nullptr || preset.iNumber < 0 || preset.iNumber >= m_pCore->getNumPrograms())
        return kAUErrInvalidPreset;
    m_pCore->setCurrentProgram(preset.iNumber);
    AUPreset current{preset.iNumber, {}};
    CopyUtf8(current.szName, sizeof current.szName, m_pCore->getProgramName(preset.iNumber));
    SetAFactoryPresetAsCurrent(current);
    return kAUNoErr;
}

void JuceAU::GetUIComponentDescs(ComponentDescription* pDescriptions)
{
    // Exactly one description is written, matching GetNumCustomUIComponents returning 1.
    pDescriptions[0] = {kAuViewType, kAuViewSubtype, kAuViewManufacturer, kAuViewFlags, kAuViewFlagsMask};
}

double JuceAU::GetLatency()
{
    const double dSampleRate = GetOutput(0)->GetStreamFormat().dSampleRate;
    // The negated test also catches a NaN rate. For example, 256 samples at 48000 Hz give about
    // 0.00533 seconds.
    if (m_pCore == nullptr || !(dSampleRate > 0.0))
        return 0.0;
    return m_pCore->getLatencySamples() / dSampleRate;
}

// The core's tail, as the other forms report it: its repeats ring on for as
// long as the feedback lets them, and a host told of no tail may cut them.
double JuceAU::GetTailTime()
{
    return m_pCore != nullptr ? m_pCore->getTailLengthSeconds() : 0.0;
}

uint32_t JuceAU::SupportedNumChannels(const AUChannelInfo** ppInfo)
{
    // Hands out the table filled in the constructor, which stays valid for the adapter's lifetime.
    if (ppInfo != nullptr)
        *ppInfo = m_rgChannelInfo;
    return kcIdentityChannelConfigurations;
}

OSStatus JuceAU::ProcessBufferLists(uint32_t& uActionFlags, const AudioBufferList& input, AudioBufferList& output,
                                    uint32_t cFrames)
{
    if (m_pCore == nullptr)
        return kAUNoErr;
    const int cSamples = int(cFrames);
    const int cCoreInputs = m_pCore->getTotalNumInputChannels();
    const int cCoreOutputs = m_pCore->getTotalNumOutputChannels();
    const int cSlots = int(m_vChannels.size()) - 1;
    const int cScratch = m_scratch.getNumChannels();
    // Rendering goes ahead only when prepared, when there are enough slots for the core's channels
    // and when the block fits in scratch. Otherwise the output is zeroed.
    if (!m_bPrepared || cSlots < std::max(cCoreInputs, cCoreOutputs) || cSamples > m_scratch.getNumSamples())
    {
        // Not prepared: silence rather than whatever the buffers held.
        for (uint32_t iBuffer = 0; iBuffer < output.cBuffers; ++iBuffer)
            std::memset(output.rgBuffers[iBuffer].pData, 0,
                        size_t(cFrames) * output.rgBuffers[iBuffer].cChannels * sizeof(float));
        uActionFlags &= ~kAURenderOutputIsSilence;
        return kAUNoErr;
    }
    // Pointers are cleared each block, because the host's buffers can differ from call to call.
    std::fill(m_vChannels.begin(), m_vChannels.end(), nullptr);

    // Outputs: one-channel buffers are processed in place, interleaved ones
    // through scratch channels.
    int cMapped = 0;
    int iScratch = 0;
    bool bReinterleave = false;
    for (uint32_t iBuffer = 0; iBuffer < output.cBuffers && cMapped < cCoreOutputs; ++iBuffer)
    {
        const AudioBuffer& buffer = output.rgBuffers[iBuffer];
        // Mono output buffers become slots directly, so the core writes into the host's memory.
        // Interleaved buffers get one scratch channel per channel and are written back afterwards.
        if (buffer.cChannels == 1)
            m_vChannels[size_t(cMapped++)] = static_cast<float*>(buffer.pData);
        else
        {
            for (uint32_t iChannel = 0; iChannel < buffer.cChannels && cMapped < cCoreOutputs && iScratch < cScratch;
                 ++iChannel)
                m_vChannels[size_t(cMapped++)] = m_scratch.getWritePointer(iScratch++);
            bReinterleave = true;
        }
    }
    const int cOutputSlots = cMapped;

    // Inputs go into the output slots (the core works in place), or stand as
    // slots of their own beyond them.
    int cInputs = 0;
    for (uint32_t iBuffer = 0; iBuffer < input.cBuffers && cInputs < cCoreInputs; ++iBuffer)
    {
        const AudioBuffer& buffer = input.rgBuffers[iBuffer];
        const auto* pSource = static_cast<float*>(buffer.pData);
        if (buffer.cChannels == 1)
        {
            // Input channel i shares slot i with output channel i. If the slot is already the same
            // host buffer, nothing moves. A different buffer gets a copy, and memmove tolerates
            // overlap.
            float*& pSlot = m_vChannels[size_t(cInputs++)];
            if (pSlot == nullptr)
                pSlot = const_cast<float*>(pSource);
            else if (pSlot != pSource)
                std::memmove(pSlot, pSource, size_t(cFrames) * sizeof(float));
            continue;
        }
        for (uint32_t iChannel = 0; iChannel < buffer.cChannels && cInputs < cCoreInputs; ++iChannel)
        {
            float*& pSlot = m_vChannels[size_t(cInputs++)];
            if (pSlot == nullptr)
            {
                // When scratch runs out, the rest of this buffer's channels are left for the fill
                // loop below.
                if (iScratch >= cScratch)
                    break;
                pSlot = m_scratch.getWritePointer(iScratch++);
            }
            // De-interleaves one channel. Sample i of channel c sits at i times the channel count
            // plus c, so for stereo, channel 1 reads 1, 3, 5 and so on.
            for (int i = 0; i < cSamples; ++i)
                pSlot[i] = pSource[size_t(i) * buffer.cChannels + iChannel];
        }
    }
    // Any slot the lists left empty (they cannot, once checked) reads silence.
    const int cChannels = std::max(cCoreInputs, cCoreOutputs);
    for (int iSlot = 0; iSlot < cChannels; ++iSlot)
        if (m_vChannels[size_t(iSlot)] == nullptr)
        {
            // Running out of scratch here means the slots cannot all be backed, so the block fails
            // instead of passing a null pointer.
            if (iScratch >= cScratch)
                return kAUErrBadBufferList;
            m_vChannels[size_t(iSlot)] = m_scratch.getWritePointer(iScratch++);
            juce::FloatVectorOperations::clear(m_vChannels[size_t(iSlot)], cSamples);
        }

    {
        const juce::SpinLock::ScopedLockType lock(m_midiLock);
        // The render side takes the pending events, and the pending side gets the render buffer,
        // which is empty since the last block cleared it. The lock is held only for the swap.
        m_renderMidi.swapWith(m_pendingMidi);
    }
    // The buffer refers to the slot pointers without copying, so processing lands directly in host
    // or scratch memory.
    juce::AudioBuffer<float> buffer(m_vChannels.data(), cChannels, cSamples);
    {
        // The core's callback lock is held for the whole block. A suspended core has only its
        // output slots zeroed.
        const juce::ScopedLock lock(m_pCore->getCallbackLock());
        if (!m_pCore->isSuspended())
            m_pCore->processBlock(buffer, m_renderMidi);
        else
            for (int iSlot = 0; iSlot < cOutputSlots; ++iSlot)
                juce::FloatVectorOperations::clear(m_vChannels[size_t(iSlot)], cSamples);
    }
    // Clearing here means the next swap hands an empty buffer to the pending side.
    if (!m_renderMidi.isEmpty())
        m_renderMidi.clear();

    if (bReinterleave)
    {
        int iSlot = 0;
        // Walks the outputs in the same order as the mapping. Mono buffers only advance the slot,
        // since the core already wrote into them.
        for (uint32_t iBuffer = 0; iBuffer < output.cBuffers && iSlot < cOutputSlots; ++iBuffer)
        {
            AudioBuffer& target = output.rgBuffers[iBuffer];
            if (target.cChannels == 1)
            {
                ++iSlot;
                continue;
            }
            auto* pTarget = static_cast<float*>(target.pData);
            for (uint32_t iChannel = 0; iChannel < target.cChannels && iSlot < cOutputSlots; ++iChannel, ++iSlot)
                for (int i = 0; i < cSamples; ++i)
                    pTarget[size_t(i) * target.cChannels + iChannel] = m_vChannels[size_t(iSlot)][i];
        }
    }
    // The output was written, so the silence flag is cleared.
    uActionFlags &= ~kAURenderOutputIsSilence;
    return kAUNoErr;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> JuceAU::getPosition() const
{
    // Starts from a stopped transport at time zero. Each host query that fails leaves its fields
    // at zero.
    PositionInfo info;
    info.setFrameRate(FrameRateOfSmpte(m_lastSmpte.uType));
    info.setEditOriginTime(0.0);
    info.setIsPlaying(false);
    info.setIsRecording(false);

    double dBeat = 0.0, dTempo = 0.0;
    if (CallHostBeatAndTempo(&dBeat, &dTempo) != kAUNoErr)
        dBeat = dTempo = 0.0;
    info.setPpqPosition(dBeat);
    info.setBpm(dTempo);

    float fNumerator = 0.0f;
    uint32_t uDenominator = 0;
    double dDownBeat = 0.0;
    if (CallHostMusicalTimeLocation(&fNumerator, &uDenominator, &dDownBeat) == kAUNoErr)
    {
        // The host's float numerator is truncated to an int.
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature{int(fNumerator), int(uDenominator)});
        info.setPpqPositionOfLastBarStart(dDownBeat);
    }
    else
    {
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature{0, 0});
        info.setPpqPositionOfLastBarStart(0.0);
    }

    uint32_t bPlaying = 0;
    double dCurrentSample = 0.0;
    double dSeconds = 0.0;
    if (CallHostTransportState(&bPlaying, &dCurrentSample) == kAUNoErr)
    {
        info.setIsPlaying(bPlaying != 0);
        // Output element 0 always exists; a rate not above 0 leaves the time at 0.
        const double dSampleRate = const_cast<JuceAU*>(this)->GetOutput(0)->GetStreamFormat().dSampleRate;
        if (dSampleRate > 0.0)
            dSeconds = dCurrentSample / dSampleRate;
    }
    info.setTimeInSeconds(dSeconds);
    return info;
}

void JuceAU::Notify(uint32_t uEventType, int iIndex)
{
    // A record of its own per call: changes and gestures arrive on several threads.
    AudioUnitEvent event{uEventType, {GetComponentInstance(), uint32_t(iIndex), kAUScopeGlobal, 0}};
    // Events are sent for the global scope, element 0, with the parameter index as the ID.
    AUEventListenerNotify(nullptr, nullptr, &event);
}

void JuceAU::audioProcessorParameterChanged(juce::AudioProcessor*, int iIndex, float)
{
    Notify(kAUEventParameterValueChange, iIndex);
}

void JuceAU::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int iIndex)
{
    Notify(kAUEventBeginParameterChangeGesture, iIndex);
    // Gestures also reach the most recently attached view, as mouse down or mouse up in a control.
    if (JuceAUView* pView = GetAttachedView())
        pView->TellListener({GetComponentInstance(), uint32_t(iIndex), kAUScopeGlobal, 0},
                            kAUViewEventMouseDownInControl, nullptr);
}

void JuceAU::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int iIndex)
{
    Notify(kAUEventEndParameterChangeGesture, iIndex);
    if (JuceAUView* pView = GetAttachedView())
        pView->TellListener({GetComponentInstance(), uint32_t(iIndex), kAUScopeGlobal, 0},
                            kAUViewEventMouseUpInControl, nullptr);
}

void JuceAU::AddMidi(const uint8_t* pBytes, int cBytes, uint32_t uOffset)
{
    const juce::SpinLock::ScopedLockType lock(m_midiLock);
    // The offset is clamped to INT32_MAX so the cast to int cannot wrap. The spin lock keeps the
    // add from overlapping the render thread's swap.
    m_pendingMidi.addEvent(pBytes, cBytes, int(std::min<uint32_t>(uOffset, uint32_t(INT32_MAX))));
}

void JuceAU::HandleNoteOn(uint8_t uChannel, uint8_t uNote, uint8_t uVelocity, uint32_t uOffset)
{
    // The status byte is the message type in the high nibble ORed with the channel. For example,
    // note on at channel 3 is 0x93.
    const uint8_t rgBytes[] = {uint8_t(0x90 | uChannel), uNote, uVelocity};
    AddMidi(rgBytes, 3, uOffset);
}

void JuceAU::HandleNoteOff(uint8_t uChannel, uint8_t uNote, uint8_t uVelocity, uint32_t uOffset)
{
    const uint8_t rgBytes[] = {uint8_t(0x80 | uChannel), uNote, uVelocity};
    AddMidi(rgBytes, 3, uOffset);
}

void JuceAU::HandleControlChange(uint8_t uChannel, uint8_t uController, uint8_t uValue, uint32_t uOffset)
{
    const uint8_t rgBytes[] = {uint8_t(0xB0 | uChannel), uController, uValue};
    AddMidi(rgBytes, 3, uOffset);
}

void JuceAU::HandlePitchWheel(uint8_t uChannel, uint8_t uLsb, uint8_t uMsb, uint32_t uOffset)
{
    const uint8_t rgBytes[] = {uint8_t(0xE0 | uChannel), uLsb, uMsb};
    AddMidi(rgBytes, 3, uOffset);
}

void JuceAU::HandleChannelPressure(uint8_t uChannel, uint8_t uValue, uint32_t uOffset)
{
    // Channel pressure carries a single data byte, so the message is two bytes.
    const uint8_t rgBytes[] = {uint8_t(0xD0 | uChannel), uValue};
    AddMidi(rgBytes, 2, uOffset);
}

void JuceAU::HandlePolyPressure(uint8_t uChannel, uint8_t uNote, uint8_t uValue, uint32_t uOffset)
{
    const uint8_t rgBytes[] = {uint8_t(0xA0 | uChannel), uNote, uValue};
    AddMidi(rgBytes, 3, uOffset);
}

void JuceAU::AttachView(JuceAUView* pView)
{
    // Detaching first keeps each view in the list at most once and moves a returning view to the
    // back, where it becomes the attached one.
    DetachView(pView);
    m_vViews.push_back(pView);
}

void JuceAU::DetachView(JuceAUView* pView)
{
    m_vViews.erase(std::remove(m_vViews.begin(), m_vViews.end(), pView), m_vViews.end());
}

JuceAUView* JuceAU::GetAttachedView() const
{
    // The attached view is the one that attached most recently; with no views this returns null.
    return m_vViews.empty() ? nullptr : m_vViews.back();
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

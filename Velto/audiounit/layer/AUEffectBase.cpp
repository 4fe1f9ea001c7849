/*
 * Handles an effect unit's input. Initialize sizes one float block and one buffer-list record for
 * the format of input element 0 and the maximum frames. Render points that list at the block,
 * pulls input into it through the host's callback, and passes it with the output list to
 * ProcessBufferLists. Cleanup empties both.
 */
#include "Velto/audiounit/layer/AUEffectBase.h"

AUEffectBase::AUEffectBase(ComponentInstance instance) : AUBase(instance)
{
}

OSStatus AUEffectBase::Initialize()
{
    const AUStreamFormat& format = GetInput(0)->GetStreamFormat();
    // Non-interleaved formats take one buffer per channel and interleaved ones take a single
    // buffer. For example, stereo at 1024 maximum frames gives 2048 floats either way.
    const uint32_t cBuffers = format.bInterleaved ? 1 : format.cChannelsPerFrame;
    m_inputSamples.assign(size_t(format.cChannelsPerFrame) * GetMaxFramesPerSlice(), 0.0f);
    m_inputListStorage.assign(AudioBufferListSize(cBuffers), 0);
    ResetInputList(GetMaxFramesPerSlice());
    return kAUNoErr;
}

void AUEffectBase::Cleanup()
{
    m_inputSamples = {};
    m_inputListStorage = {};
}

void AUEffectBase::ResetInputList(uint32_t cFrames)
{
    const AUStreamFormat& format = GetInput(0)->GetStreamFormat();
    auto* pList = reinterpret_cast<AudioBufferList*>(m_inputListStorage.data());
    const bool bInterleaved = format.bInterleaved != 0;
    pList->cBuffers = bInterleaved ? 1 : format.cChannelsPerFrame;
    const uint32_t cChannelsEach = bInterleaved ? format.cChannelsPerFrame : 1;
    for (uint32_t iBuffer = 0; iBuffer < pList->cBuffers; ++iBuffer)
    {
        AudioBuffer& buffer = pList->rgBuffers[iBuffer];
        buffer.cChannels = cChannelsEach;
        buffer.cbData = cFrames * cChannelsEach * uint32_t(sizeof(float));
        // Buffers start a full maximum slice apart. For non-interleaved stereo with a maximum of
        // 1024, buffer 1 begins at float 1024, and cbData for 256 frames is 1024 bytes.
        buffer.pData = m_inputSamples.data() + size_t(iBuffer) * GetMaxFramesPerSlice() * cChannelsEach;
    }
}

OSStatus AUEffectBase::Render(uint32_t& uActionFlags, const AudioTimeStamp& timeStamp, uint32_t cFrames)
{
    AURenderCallbackInfo callback = GetInputCallback();
    if (callback.pfnInput == nullptr)
        return kAUErrNoConnection;
    // The list is re-pointed on every render because the host may have redirected the buffers to
    // its own memory on the last pull.
    ResetInputList(cFrames);
    auto* pInput = reinterpret_cast<AudioBufferList*>(m_inputListStorage.data());
    uint32_t uInputFlags = 0;
    // Input is pulled from bus 0 with its own action flags, kept apart from the caller's.
    OSStatus result = callback.pfnInput(callback.pUserData, &uInputFlags, &timeStamp, 0, cFrames, pInput);
    if (result != kAUNoErr)
        return result;
    // The host may have pointed the buffers elsewhere: check them again.
    if (!BufferListFits(pInput, GetInput(0)->GetStreamFormat(), cFrames))
        return kAUErrBadBufferList;
    return ProcessBufferLists(uActionFlags, *pInput, *GetOutputBufferList(), cFrames);
}

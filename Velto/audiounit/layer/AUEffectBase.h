// An effect unit: it takes the configured channels in, pulls its input from
// the host's input callback into buffers of its own, and hands both lists to
// ProcessBufferLists.
#pragma once

#include "Velto/audiounit/layer/AUBase.h"

#include <vector>

class AUEffectBase : public AUBase
{
public:
    explicit AUEffectBase(ComponentInstance instance);

    // Makes the input buffers for the input format and the maximum frames.
    OSStatus Initialize() override;
    void Cleanup() override;
    OSStatus Reset(uint32_t uScope, uint32_t uElement) override { return kAUNoErr; }
    OSStatus Render(uint32_t& uActionFlags, const AudioTimeStamp& timeStamp, uint32_t cFrames) override;

    virtual OSStatus ProcessBufferLists(uint32_t& uActionFlags, const AudioBufferList& input,
                                        AudioBufferList& output, uint32_t cFrames) = 0;

private:
    // Points the input list at the unit's own buffers, for cFrames frames.
    void ResetInputList(uint32_t cFrames);

    std::vector<float> m_inputSamples;
    std::vector<uint8_t> m_inputListStorage;
};

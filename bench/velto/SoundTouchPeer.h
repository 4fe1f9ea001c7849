// The peer that the effect's speed is measured against: three stereo pitch
// shifts by SoundTouch with its default settings, as three harmonies of the
// same input.
#pragma once

#include "EffectSetup.h"

#include <SoundTouch.h>

#include <memory>
#include <vector>

class CSoundTouchPeer
{
public:
    explicit CSoundTouchPeer(int cMaxBlock) : m_vOut(static_cast<size_t>(2 * cMaxBlock * 4)), m_cMaxBlock(cMaxBlock)
    {
        for (float fSemitones : {7.0f, 12.0f, -12.0f})
        {
            auto pShifter = std::make_unique<soundtouch::SoundTouch>();
            pShifter->setSampleRate(static_cast<unsigned>(EffectSetup::kfRate));
            pShifter->setChannels(2);
            pShifter->setPitchSemiTones(fSemitones);
            m_vShifters.push_back(std::move(pShifter));
        }
    }

    // cFrames interleaved stereo frames through every shift, taking all that
    // each gives back.
    void Process(const float* prgInterleaved, int cFrames)
    {
        for (auto& pShifter : m_vShifters)
        {
            pShifter->putSamples(prgInterleaved, static_cast<unsigned>(cFrames));
            while (pShifter->receiveSamples(m_vOut.data(), static_cast<unsigned>(m_cMaxBlock * 4)) != 0)
            {
            }
        }
    }
    const float* GetOutput() const { return m_vOut.data(); }

    // The effect benchmarks' input, interleaved.
    static std::vector<float> InterleavedInput()
    {
        const std::vector<float> vLeft = EffectSetup::Input(0), vRight = EffectSetup::Input(1);
        std::vector<float> v(2 * static_cast<size_t>(EffectSetup::kcInput));
        for (int i = 0; i < EffectSetup::kcInput; ++i)
        {
            v[2 * static_cast<size_t>(i)] = vLeft[static_cast<size_t>(i)];
            v[2 * static_cast<size_t>(i) + 1] = vRight[static_cast<size_t>(i)];
        }
        return v;
    }

private:
    std::vector<std::unique_ptr<soundtouch::SoundTouch>> m_vShifters;
    std::vector<float> m_vOut;
    int m_cMaxBlock;
};

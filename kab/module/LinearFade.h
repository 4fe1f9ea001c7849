#pragma once

#include <cstdint>

#include "kab/module/VoiceEnvelope.h"

// Base of the fade-in and fade-out modules: one input, one output, and a gain
// that moves linearly, one step a sample, between silence and full level over
// the fade time. While the module fades, each sample steps the gain; once the
// gain reaches its end (full level fading in, silence fading out) it is held
// there and the module passes its input (fading in) or falls silent (fading
// out). A silent module flags its output zero.
class CLinearFade : public CVoiceEnvelope
{
public:
    enum State
    {
        fs_silent = kiSilent,
        fs_fading = 1,
        fs_passing = 2
    };

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;

protected:
    enum Direction
    {
        fd_in,
        fd_out
    };

    // A fade in never ends its voice and takes no voice control.
    explicit CLinearFade(Direction direction);

    float m_fTime;
    float m_fGain;

private:
    // One sample's step; true when it ends the fade.
    bool Step();

    const Direction m_Direction;
    float m_fStep;
    float* m_pIn;
    float* m_pOut;
};

#pragma once

#include "kab/module/CModule.h"

// Publishes the host transport and the sample rate as constant signals: tempo,
// milliseconds per sixteenth note, playing, recording and the rate in Hz.
class CModule_State : public CModule
{
public:
    enum Output
    {
        so_tempo = 0,
        so_sixteenthMilliseconds = 1,
        so_playing = 2,
        so_recording = 3,
        so_sampleRate = 4,
        so_count = 5
    };

    CModule_State();
    ~CModule_State() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;

private:
    float* m_prgpOut[so_count];
    float m_fValues[so_count];
};

CModule* CreateModule_State();

#pragma once

#include "kab/module/CModule.h"
#include "kab/module/CRamp.h"

// Attack-decay-sustain-release envelope generator for voice chains: no inputs,
// the envelope on its output. The attack ramps the level's square root toward
// 1 and writes its square; decay, release and a move to a new sustain ramp the
// level itself. With voice control on it reports its release and its end to
// the stream, which frees the voice.
class CModule_ADSR : public CModule
{
public:
    enum Stage
    {
        st_off = 0,
        st_attack = 1,
        st_decay = 2,
        st_sustain = 3,
        st_release = 4,
        st_move = 5
    };

    CModule_ADSR();
    ~CModule_ADSR() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

    int GetStage() const { return m_iStage; }

private:
    // Runs the current stage over up to cCount samples; returns how many it
    // wrote (fewer when the stage ended and the next one takes the rest).
    int RunStage(int cCount);
    int RunAttack(int cCount);
    int RunRamp(int cCount, int cStageSamples);
    void EndRamp();
    void SetUpStage();

    float m_fAttack;
    float m_fDecay;
    float m_fSustain;
    float m_fRelease;
    int32_t m_iStage;
    int32_t m_iPreviousStage;
    float* m_pOut;
    CRamp m_Ramp;
    float m_fLevel;
    int32_t m_iElapsed;
    int32_t m_iAttackSamples;
    int32_t m_iDecaySamples;
    int32_t m_iReleaseSamples;
    int32_t m_iMoveSamples;
};

CModule* CreateModule_ADSR();

#pragma once

#include "Velto/dsp/CGrainTransposer.h"
#include "kab/module/CModule.h"

// The pitch-transposing engine module: audio (input 0) transposed by a ratio
// (input 1, clamped to 0.5 .. 2) comes out on output 0, and the transposer's
// compensation time in ms on output 1. It follows the engine's sample rate.
class CModule_Velto : public CModule
{
public:
    CModule_Velto();

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool TicksByBlock() const override;
    void TickBlock(int cCount) override;
    uint32_t WriteRunOutputsAhead(int cCount, uint32_t uCompleteInputs) override;
    void SetSampleRate(float fRate) override;
    bool HandleEvent(const CEvent& event) override;

    const CGrainTransposer& GetTransposer() const { return m_Transposer; }

private:
    // Restarts the transposer for a new rate; the same rate changes nothing.
    void FollowSampleRate(float fRate);

    float* m_pIn0;
    float* m_pIn1;
    float* m_pOut0;
    float* m_pOut1;
    // Where a feedback run had the compensations written ahead, and how many.
    const float* m_pAheadCompensations;
    int m_cAheadCompensations;
    CGrainTransposer m_Transposer;
};

CModule* CreateModule_Velto();

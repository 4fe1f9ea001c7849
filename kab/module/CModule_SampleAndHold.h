#pragma once

#include "kab/module/CModule.h"

// Samples input 0 whenever the trigger (input 1) crosses the threshold upward,
// and holds it until the next crossing.
class CModule_SampleAndHold : public CModule
{
public:
    CModule_SampleAndHold();
    ~CModule_SampleAndHold() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool HandleEvent(const CEvent& event) override;

private:
    float* m_pIn0;
    float* m_pIn1;
    float* m_pOut;
    float m_fHeld;
    float m_fLastTrigger;
    float m_fThreshold;
};

CModule* CreateModule_SampleAndHold();

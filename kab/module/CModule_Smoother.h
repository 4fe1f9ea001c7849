#pragma once

#include "kab/module/CModule.h"

// A one-pole smoother of its input: y := (x - y) * lag + y per sample. It stops
// computing, and flags its output silent, once its input is silent and its
// last output has settled near zero.
class CModule_Smoother : public CModule
{
public:
    CModule_Smoother();
    ~CModule_Smoother() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool HandleEvent(const CEvent& event) override;

private:
    float Step(float fInput);

    float* m_pIn;
    float* m_pOut;
    float m_fState;
    float m_fLag;
    float m_fLastOutput;
};

CModule* CreateModule_Smoother();

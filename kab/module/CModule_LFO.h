#pragma once

#include "kab/module/CModule.h"

// Turns a phase (input 0) into a control shape: a smoothed ramp, a parabolic
// sine, a triangle (until a shape is chosen) or a smoothed square.
class CModule_LFO : public CModule
{
public:
    enum Shape
    {
        ls_ramp = 0,
        ls_sine = 1,
        ls_triangle = 2,
        ls_square = 3
    };

    CModule_LFO();
    ~CModule_LFO() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    void Tick() override;
    bool HandleEvent(const CEvent& event) override;

private:
    void SetShape(int iShape);
    template <int iShape>
    float Next(float x);
    template <int iShape>
    void ProcessShape(int cCount);
    template <int iShape>
    void TickShape();

    void (CModule_LFO::*m_pfnProcess)(int cCount);
    void (CModule_LFO::*m_pfnTick)();
    float* m_pIn;
    float* m_pOut;
    float m_fLastOutput;
};

CModule* CreateModule_LFO();

#pragma once

#include "kab/module/CModule.h"

// Spreads one input over a left and a right output by a smoothed position
// (input 1 plus a bias): gains 1 − q² on the left and 1 − (1 − q)² on the right.
class CModule_Pan : public CModule
{
public:
    CModule_Pan();
    ~CModule_Pan() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    void Step(float fTarget);
    void PanFollowing(int cCount);
    void PanToFixedTarget(int cCount);

    float* m_pSignal;
    float* m_pPositionIn;
    float* m_pLeft;
    float* m_pRight;
    float m_fBias;
    float m_fPosition;
    float m_fSmoothing;
    // The smoothed position has reached a constant target in this sub-block
    // and rests there until the next one.
    bool m_bSettled;
};

CModule* CreateModule_Pan();

#pragma once

#include <cstdint>

#include "kab/module/CModule.h"

// Glides linearly from its current value to a target set by events, over a
// rise time when the target lies above and a fall time when it lies below; it
// jumps instead while the stream asks for a jump, before its first sub-block
// and when it or its chain is enabled.
class CModule_InertiaV : public CModule
{
public:
    enum GlideState
    {
        gs_idle = 1,
        gs_rising = 2,
        gs_falling = 3
    };

    CModule_InertiaV();
    ~CModule_InertiaV() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

    float GetValue() const { return m_fValue; }
    int GetState() const { return m_iState; }

private:
    void Restart();

    float m_fRiseTime;
    float m_fFallTime;
    float m_fTarget;
    int32_t m_iTimeMode;
    float m_fDistance;
    float m_fStep;
    int32_t m_iState;
    float m_fValue;
    float* m_pOut;
    bool m_bJumpPending;
    bool m_bJumpOnActivate;
};

CModule* CreateModule_InertiaV();

/*
 * Declares a one-output module whose single stored value, replaced by a set-value event, fills its
 * output in every sub-block.
 */
#pragma once

#include "kab/module/CModule.h"

// A constant signal set by event.
class CModule_Static : public CModule
{
public:
    CModule_Static();
    ~CModule_Static() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

private:
    float m_fValue;
    float* m_pOut;
};

CModule* CreateModule_Static();

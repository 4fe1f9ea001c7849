#pragma once

#include "kab/module/CModule.h"
#include "kab/sample/CSampleCursor.h"

// Plays a pooled sample: its output is the sample read (cubic by default) at
// the position in milliseconds on input 0, typically a CModule_PhasorRamp's.
class CModule_PhSamplePlayer : public CModule
{
public:
    CModule_PhSamplePlayer();
    ~CModule_PhSamplePlayer() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

    const CSampleCursor& GetCursor() const { return m_Cursor; }

private:
    CSampleCursor m_Cursor;
    int32_t m_iSample;
    float* m_pIn;
    float* m_pOut;
};

CModule* CreateModule_PhSamplePlayer();

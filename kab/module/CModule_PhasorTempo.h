#pragma once

#include <cstdint>

#include "kab/flow/Transport.h"
#include "kab/module/CModule.h"

// A phase ramp in [0, 1) (output 0) locked to the host tempo, one cycle every
// numerator/denominator notes, with its increment (output 1). The phase runs
// freely and is set from the host position only when playback starts or the
// cycle or sync settings change (in sync mode 1 also when the tempo or the
// time signature changes), and when the module or its chain is enabled.
class CModule_PhasorTempo : public CModule
{
public:
    CModule_PhasorTempo();
    ~CModule_PhasorTempo() override;

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;
    void ActivityChanged(int iReason) override;

    double GetIncrement() const { return m_dIncrement; }

private:
    int32_t m_iNumerator;
    int32_t m_iDenominator;
    double m_dIncrement;
    double m_dPhase;
    float* m_pOut0;
    float* m_pOut1;
    bool m_bWasPlaying;
    bool m_bResync;
    Transport m_Transport;
    int32_t m_iSyncMode;
};

CModule* CreateModule_PhasorTempo();

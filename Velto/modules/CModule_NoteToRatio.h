#pragma once

#include "Velto/dsp/CCircularTable.h"
#include "Velto/dsp/CDiatonicScale.h"
#include "Velto/dsp/CGlideValue.h"
#include "kab/module/CModule.h"
#include "tavo/pitch/CEstimateHistory.h"

// Turns a tracked note number into the pitch ratio of a diatonic interval in
// the chosen key and scale; the ratio glides to each new value. The note is
// looked at on the first sample and then on every 257th.
class CModule_NoteToRatio : public CModule
{
public:
    static const int kHistoryCapacity = 16;
    // Samples skipped between two looks at the note.
    static const int kCountdown = 256;

    CModule_NoteToRatio();

    bool Init() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

    const CDiatonicScale& GetScale() const { return m_Scale; }
    const CGlideValue& GetGlide() const { return m_Glide; }
    const CEstimateHistory<kHistoryCapacity>& GetHistory() const { return m_History; }

private:
    // Reloads the ratio table from the scale and re-targets the glide at the
    // last note read, without waiting for the next look.
    void Refresh();

    float* m_pIn;
    float* m_pOut;
    CCircularTable m_RatioTable;
    CGlideValue m_Glide;
    CDiatonicScale m_Scale;
    int m_iCountdown;
    CEstimateHistory<kHistoryCapacity> m_History;
};

CModule* CreateModule_NoteToRatio();

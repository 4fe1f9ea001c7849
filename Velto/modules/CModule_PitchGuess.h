#pragma once

#include "kab/module/CModule.h"
#include "tavo/pitch/CPitchDetector.h"

// The pitch tracker: collects its input in hops of 256 samples, analyses the
// latest 1024 after each hop and outputs the tracked pitch as a MIDI note
// number (69 = 440 Hz), held until the next estimate.
class CModule_PitchGuess : public CModule
{
public:
    static const int kHop = 256;

    CModule_PitchGuess();

    bool Init() override;
    bool BlockStart() override;
    bool Prepare() override;
    void Process(int cCount) override;
    bool HandleEvent(const CEvent& event) override;

    float GetNote() const { return m_fNote; }
    int GetCollected() const { return m_cCollected; }
    const CPitchDetector& GetDetector() const { return m_Detector; }

private:
    void AnalyseCollection();

    float* m_pIn;
    float* m_pOut;
    CPitchDetector m_Detector;
    float m_rgCollection[kHop];
    int m_cCollected;
    float m_fNote;
};

CModule* CreateModule_PitchGuess();

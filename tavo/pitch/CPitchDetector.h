#pragma once

#include "tavo/pitch/CEstimateHistory.h"

struct DifferenceKernels;

// One frequency found by an analysis: where in the analysed samples it starts
// and its value in Hz.
struct PitchEstimate
{
    int iOffset;
    float fHz;
};

// The estimates of one analysis: none, or one at offset 0.
struct PitchEstimateList
{
    int cEntries;
    PitchEstimate rgEntries[1];
};

// Estimates the fundamental frequency of the latest window of input with a
// cumulative-mean-normalised difference function and parabolic refinement.
class CPitchDetector
{
public:
    static const int kHistoryCapacity = 64;

    // Throws std::bad_alloc when the window cannot be allocated.
    CPitchDetector(float fSampleRate, int nWindowSize, int nHopSize, int nHistorySize);
    ~CPitchDetector();
    CPitchDetector(const CPitchDetector&) = delete;
    CPitchDetector& operator=(const CPitchDetector&) = delete;

    void SetSampleRate(float fSampleRate) { m_fSampleRate = fSampleRate; }
    float GetSampleRate() const { return m_fSampleRate; }

    // Clears the estimate history and stores its new size.
    void Reset(int nHistorySize) { m_History.Reset(nHistorySize); }

    // Moves the window left by n samples and appends the n new ones.
    void PushSamples(int n, const float* prgSamples);

    // The window's fundamental in Hz, or 0 when it has none. Keeps the partial
    // sums that the next window shares with this one (see the source).
    float EstimateFrequency();

    float FilterEstimate(float fHz) { return m_History.Filter(fHz); }

    // Pushes n (at most the hop size) samples and, unless all of them lie
    // within the gate, estimates the window's frequency.
    PitchEstimateList Analyse(int n, const float* prgSamples);

    int GetWindowSize() const { return m_nWindowSize; }
    int GetHopSize() const { return m_nHopSize; }
    float GetGate() const { return m_fGate; }
    const float* GetWindow() const { return m_prgWindow; }
    const CEstimateHistory<kHistoryCapacity>& GetHistory() const { return m_History; }

private:
    enum CarryState
    {
        cs_none,   // no carried sums
        cs_stored, // sums kept for the window that a push of m_nCarriedShift makes
        cs_ready   // that push happened: the sums belong to the present window
    };

    // The push after which sums can be carried (0 for none): a multiple of
    // four, at least half the difference length and less than all of it.
    int CarriedShiftFor(int nPush) const;

    float m_fSampleRate;
    int m_nWindowSize;
    int m_nHopSize;
    float m_fGate;
    float* m_prgWindow;
    CEstimateHistory<kHistoryCapacity> m_History;
    // Four partial sums per lag from lag 1 on, of the squared differences
    // that the next window begins with.
    float* m_prgCarriedSums;
    int m_cCarriedLags;
    int m_nCarriedShift;
    int m_nLastPush;
    CarryState m_CarryState;
    // The widest kernels this processor runs, chosen once.
    const DifferenceKernels* m_pKernels;
};

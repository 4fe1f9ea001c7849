#pragma once

#include "Velto/dsp/CGrainVoice.h"
#include "Velto/dsp/CRatioLog.h"

#include <cmath>
#include <memory>

// Transposes audio by a ratio with two grain voices over a circular record of
// the input; the voices take turns with overlapping 24 ms fades. It reports
// its compensation time: the latency that a following delay subtracts so that
// the transposed signal sounds at the set time.
class CGrainTransposer
{
public:
    // Throws std::bad_alloc when the buffer cannot be allocated.
    explicit CGrainTransposer(float fLengthFactor);
    ~CGrainTransposer();
    CGrainTransposer(const CGrainTransposer&) = delete;
    CGrainTransposer& operator=(const CGrainTransposer&) = delete;

    // The ratio limited to 0.5 .. 2; 0.5 for a value that is not a number.
    static float ClampRatio(float fRatio);

    // New grains read at this ratio (clamped); running grains keep theirs.
    // The compensation follows when the ratio moves by more than 1e-6.
    void SetRatio(float fRatio);

    // The compensation time of a ratio (clamped): the base length less
    // 24.663034439086914 ms per natural-log unit of the ratio, at most the
    // base length.
    float CompensationFor(float fRatio) const { return CompensationOfClamped(ClampRatio(fRatio)); }

    float Process(float fSample);

    // A block at the present ratio, or with the ratio set from prgRatio
    // before each sample (as SetRatio) and each sample's compensation written
    // to prgCompensation. Sample for sample the same as Process (float).
    void Process(const float* prgIn, float* prgOut, int cCount);
    void Process(const float* prgIn, const float* prgRatio, float* prgOut, float* prgCompensation, int cCount);

    float GetCompensation() const { return m_fCompensation; }

    // The compensations that cCount calls of SetRatio with prgRatio would
    // leave, one per ratio, written to prgOut; the transposer does not change.
    // prgOut is prgRatio itself or lies apart from it: the ratios are read in
    // chunks before their compensations are written.
    void CompensationsAhead(const float* prgRatio, float* prgOut, int cCount) const;

    // The ratio form of Process for ratios whose compensations
    // CompensationsAhead has written to prgCompensation already: it reads
    // them instead of computing them again.
    void ProcessAhead(const float* prgIn, const float* prgRatio, float* prgOut, const float* prgCompensation,
                      int cCount);

    // Clears the record and restarts voice A on it, at a cost that does not
    // grow with the record: the record is fresh until it has been written
    // through again, and the voices' reads are cleared just ahead of them.
    void Reset();

    // Resizes the record for the rate (twice the base length), clears it and
    // restarts the voices with the rate's timing; the new record is fresh,
    // as after a reset, so its memory is not written until it is used (its
    // pages, new to the program, cost a first touch each). Allocates: call it only
    // when the rate changes. A rate not above 0 Hz or above 1 MHz is
    // ignored. Throws std::bad_alloc when allocation fails, in
    // which case the transposer keeps its previous rate and record.
    void SetSampleRate(float fSampleRate);

    float GetSampleRate() const { return m_fSampleRate; }
    float GetBaseLength() const { return m_fBaseLength; }
    float GetRatio() const { return m_fRatio; }
    int GetBufferLength() const { return m_nBufferLength; }
    int GetWritePosition() const { return m_iWritePosition; }
    const CGrainVoice& GetVoiceA() const { return m_VoiceA; }
    const CGrainVoice& GetVoiceB() const { return m_VoiceB; }

private:
    // Compensation per natural-log unit of the ratio, in ms.
    static constexpr double kCompensationPerLogRatio = 24.663034439086914;
    // A ratio block forms this many clamped ratios and compensations at a
    // time, on the stack, before it runs the voices over them.
    static constexpr int kcRatioChunk = 256;

    using StretchRunner = int (CGrainTransposer::*)(const float*, float*, int);

    static int BufferLengthFor(float fSampleRate, float fBaseLength);
    float CompensationOfClamped(float fRatio) const;
    void RestartVoices();
    // The end of every sample: a voice that began its fade-out starts the
    // other, and the write position moves on.
    void EndSample();
    void StartVoiceA();
    void StartVoiceB();
    // While the record is fresh, zeroes in place every sample that a running
    // voice may read in its next cCount samples and that nothing has been
    // written to since the reset.
    void ClearAhead(int cCount);

    // The block forms: stretches in which neither voice changes state run
    // in loops made for the voices' states; the sample after a stretch, or
    // one where a read head is at the record's end, runs as Process (float).
    // prgRatio holds each sample's clamped ratio, or is null for the present
    // one.
    void RunBlock(const float* prgIn, const float* prgRatio, float* prgOut, int cCount);
    // Sets the ratios one after another as SetRatio and writes the
    // compensation each leaves; prgClamped (cCount + 1 floats) gets the
    // present ratio and then each clamped one.
    void FollowRatios(const float* prgRatio, float* prgClamped, float* prgCompensation, int cCount);
    // ClampRatio of each ratio, into an array apart from the ratios.
    static void ClampRatios(const float* prgRatio, float* prgClamped, int cCount);
    // The compensations that SetRatio leaves from fCompensation on, for the
    // ratios of prgClamped (a ratio and then at most kcRatioChunk clamped
    // ones, each set after the one before); returns the last.
    float FollowClamped(const float* prgClamped, float fCompensation, float* prgCompensation, int cCount) const;
    static StretchRunner RunnerFor(int iStateA, int iStateB, bool bTabled);
    // At most cCount samples from the write position on, which stays inside
    // the record; ends after the first sample that changes a voice's state
    // or brings a read head near the record's end. Returns the samples run.
    template <int iStateA, int iStateB, bool bTabled>
    int RunStretch(const float* prgIn, float* prgOut, int cCount);
    // The same for the two voices fading across each other on the table.
    int RunCrossfade(const float* prgIn, float* prgOut, int cCount);

    // The record's memory: resident pages, freed with their size.
    struct RecordPages
    {
        int cbSize = 0;
        void operator()(float* prgPages) const;
    };
    using Record = std::unique_ptr<float[], RecordPages>;
    // A record of nCapacity samples; throws std::bad_alloc when the system
    // refuses.
    static Record MakeRecord(int nCapacity);

    float m_fBaseLength;
    float m_fSampleRate;
    float m_fRatio;
    int m_nBufferLength;
    // The record is made at construction for the highest common rate, so
    // that preparing at any usual rate keeps it; its first m_nBufferLength
    // samples serve.
    int m_nCapacity;
    Record m_prgBuffer;
    std::shared_ptr<const CGrainVoice::FadeTable> m_pFade;
    int m_iWritePosition;
    // From a reset of a written record until the write position comes back
    // to the record's start, the samples from the write position on hold
    // nothing written since: they are silence, whatever their memory holds,
    // and are zeroed only where a voice is about to read them.
    bool m_bFresh;
    // Nothing has been written into the record since its pages were mapped,
    // which the system hands over zeroed: it is silence as it stands, and
    // needs no zeroing ahead.
    bool m_bUnwritten;
    CGrainVoice m_VoiceA;
    CGrainVoice m_VoiceB;
    float m_fCompensation;
    const CRatioLog* m_pLog;
};

inline void CGrainTransposer::EndSample()
{
    if (m_VoiceA.TakeStartOther())
        StartVoiceB();
    else if (m_VoiceB.TakeStartOther())
        StartVoiceA();
    if (++m_iWritePosition == m_nBufferLength)
    {
        m_iWritePosition = 0;
        m_bFresh = false;
        m_bUnwritten = false;
    }
}

inline float CGrainTransposer::Process(float fSample)
{
    if (m_bFresh)
        ClearAhead(1);
    m_prgBuffer[m_iWritePosition] = fSample;
    const float a = m_VoiceA.Next();
    const float b = m_VoiceB.Next();
    EndSample();
    return a + b;
}

inline float CGrainTransposer::ClampRatio(float fRatio)
{
    if (!(fRatio > 0.5f))
        return 0.5f;
    return fRatio < 2.0f ? fRatio : 2.0f;
}

inline void CGrainTransposer::SetRatio(float fRatio)
{
    fRatio = ClampRatio(fRatio);
    const float fPrevious = m_fRatio;
    m_fRatio = fRatio;
    if (std::fabs(fRatio - fPrevious) > 1e-6f)
        m_fCompensation = CompensationOfClamped(fRatio);
}

// The logarithm is computed in double and only the float result is kept, so
// a logarithm within an ulp of the exact one gives the same compensation as
// the C library's (the tests check every float ratio). A ratio of 1 or below
// has a logarithm of 0 or below, which never gives less than the base length;
// above 1 the logarithm is positive, so the compensation, rounded to the float
// nearest a value below the base length, is never above it.
inline float CGrainTransposer::CompensationOfClamped(float fRatio) const
{
    if (fRatio <= 1.0f)
        return m_fBaseLength;
    return static_cast<float>(static_cast<double>(m_fBaseLength) - kCompensationPerLogRatio * m_pLog->Log(fRatio));
}

#pragma once

#include <memory>
#include <vector>

// One read head of the grain transposer: it reads the shared circular buffer
// at a fixed rate for one grain, shaped by a 24 ms raised-cosine fade-in, a
// hold and a 24 ms fade-out, and flags when the other head must take over.
// Start and Next are inline so that the transposer's block loops keep a
// voice's state in registers.
class CGrainVoice
{
public:
    enum State
    {
        gs_idle = 0,
        gs_fadeIn = 1,
        gs_hold = 2,
        gs_fadeOut = 3
    };

    // The envelope's rotation at one sample rate's coefficient, tabled step
    // by step from the start of a fade-out (s = 0, c = -1): step k holds the
    // pair after k rotations and the envelope of that step. A fade-in goes
    // on from where the fade-out before it stopped, so one table serves both
    // (a fade-out and a fade-in, with room for the elapsed time's rounding).
    // Each rotation waits on the one before (a multiply and an add, twice);
    // the table gives every step's values at once, the same to the bit.
    struct FadeTable
    {
        // Allocates.
        explicit FadeTable(float fSampleRate);
        // The table of a rate, one for every voice at that rate while any
        // holds it: the transposers of a graph follow the same rate, and each
        // table is made once for them. Allocates; not for the audio thread.
        static std::shared_ptr<const FadeTable> ForRate(float fSampleRate);

        int cSteps;
        std::vector<float> vEnvelope;
        std::vector<float> vSin;
        std::vector<float> vCos;
    };

    CGrainVoice();

    // Attaches the voice to a buffer and to the fade table of the sample
    // rate (null for none) and stops it: elapsed and read position 0, idle,
    // flag clear, 1000 / rate ms per sample. The table it had before must
    // still be there.
    void Restart(const float* prgBuffer, int nBufferLength, float fSampleRate, const FadeTable* pFade);

    // Begins a grain read half a buffer behind iStartIndex.
    void Start(float fRate, int iStartIndex, float fHoldMs);

    float Next();

    // Whether a block loop may run this voice without Next's tests: no start
    // flag waits, and a running voice reads before the record's last sample.
    bool CanRunStretch() const
    {
        return !m_bStartOther &&
               (m_iState == gs_idle || m_fReadPosition < static_cast<float>(m_nBufferLength - 1));
    }

    // How many more fade steps the voice can take from its table: 0 while its
    // rotation is not the tabled one (after construction or a restart, up to
    // the next fade-out).
    int TabledFadeSteps() const { return m_bTabled ? m_pFade->cSteps - m_iFadeStep : 0; }

    // One sample of a block loop's stretch in which the voice is in iState
    // and reads clear of the record's end; a fade reads its envelope from
    // prgEnvelope, the table's, when bTabled (the caller makes sure that the
    // table holds the stretch's steps). The same as Next; sets bStop on a
    // change of state and when the read head comes near the record's end.
    template <int iState, bool bTabled>
    float NextIn(const float* prgEnvelope, bool& bStop);

    // Two voices that fade across each other, one in and one out, with
    // envelopes from the table (at least cCount steps ahead of both): the
    // same as NextIn for each, stepped side by side in two lanes of SSE
    // vectors. Each sample writes prgIn's into prgRecord before the reads, as
    // the transposer does, and the sum of the voices into prgOut. Returns the
    // samples run, up to and with the first that changes a state or brings a
    // read head near the record's end.
    static int RunCrossfade(CGrainVoice& voiceA, CGrainVoice& voiceB, const float* prgIn, float* prgRecord,
                            float* prgOut, int cCount);

    bool TakeStartOther()
    {
        const bool bStartOther = m_bStartOther;
        m_bStartOther = false;
        return bStartOther;
    }

    int GetState() const { return m_iState; }
    float GetRate() const { return m_fRate; }
    float GetGrainLength() const { return m_fGrainLength; }
    float GetReadPosition() const { return m_fReadPosition; }
    float GetMsPerSample() const { return m_fMsPerSample; }

private:
    static constexpr float kFadeMs = 24.0f;
    // pi / 0.024: the envelope turns through half a period in one fade.
    static constexpr float kHalfTurnPerFade = 130.8997f;

    // One step of a fade's envelope: from the table while the rotation
    // stands on it, else by rotating the pair.
    float FadeStep()
    {
        if (m_bTabled)
        {
            if (m_iFadeStep < m_pFade->cSteps)
                return m_pFade->vEnvelope[++m_iFadeStep];
            LeaveTable();
        }
        return Rotate();
    }

    // Fades rotate the (sin, cos) pair by one step; the envelope rises from
    // cos = 1 or falls from cos = -1.
    float Rotate()
    {
        m_fSin = m_fSin - m_fCoefficient * m_fCos;
        m_fCos = m_fCos + m_fCoefficient * m_fSin;
        return 0.5f - 0.5f * m_fCos;
    }

    // The pair takes its tabled values back; the rotation goes on from them.
    void LeaveTable()
    {
        m_fSin = m_pFade->vSin[m_iFadeStep];
        m_fCos = m_pFade->vCos[m_iFadeStep];
        m_bTabled = false;
    }

    // A fade-out's pair starts where the table starts. The grain was started
    // after the last restart, so at the table's coefficient.
    void EnterFadeOut()
    {
        m_bStartOther = true;
        m_fCos = -1.0f;
        m_fSin = 0.0f;
        m_iFadeStep = 0;
        m_bTabled = m_pFade != nullptr;
        m_iState = gs_fadeOut;
    }

    // The elapsed time at which the present fade ends.
    float FadeEnd() const { return m_iState == gs_fadeIn ? kFadeMs : m_fGrainLength; }

    float m_fRate;
    int m_nBufferLength;
    const float* m_prgBuffer;
    bool m_bStartOther;
    float m_fGrainLength;
    // Where the hold ends: the grain length less one fade, fixed at the start.
    float m_fHoldEnd;
    float m_fElapsed;
    float m_fReadPosition;
    int m_iState;
    float m_fSampleRate;
    float m_fMsPerSample;
    float m_fSin;
    float m_fCos;
    float m_fCoefficient;
    const FadeTable* m_pFade;
    // While set, the rotation stands at step m_iFadeStep of the table, which
    // holds the pair in place of m_fSin and m_fCos.
    bool m_bTabled;
    int m_iFadeStep;
};

inline void CGrainVoice::Start(float fRate, int iStartIndex, float fHoldMs)
{
    m_fRate = fRate;
    int iRead = (iStartIndex - m_nBufferLength / 2) % m_nBufferLength;
    if (iRead < 0)
        iRead += m_nBufferLength;
    m_fReadPosition = static_cast<float>(iRead);
    m_fElapsed = 0.0f;
    m_iState = gs_fadeIn;
    m_fGrainLength = fHoldMs + kFadeMs + kFadeMs;
    m_fHoldEnd = m_fGrainLength - kFadeMs;
    m_fCoefficient = kHalfTurnPerFade / m_fSampleRate;
    // The oscillator pair runs on from where the last fade left it.
}

inline float CGrainVoice::Next()
{
    if (m_iState == gs_idle)
        return 0.0f;

    const int i = static_cast<int>(m_fReadPosition);
    const float s0 = m_prgBuffer[i];
    const float s1 = i + 1 < m_nBufferLength ? m_prgBuffer[i + 1] : m_prgBuffer[0];
    const float f = m_fReadPosition - static_cast<float>(i);
    const float fSample = (1.0f - f) * s0 + f * s1;

    m_fReadPosition += m_fRate;
    if (m_fReadPosition >= static_cast<float>(m_nBufferLength))
        m_fReadPosition -= static_cast<float>(m_nBufferLength);

    float fEnvelope;
    if (m_iState == gs_hold)
    {
        m_fElapsed += m_fMsPerSample;
        if (m_fElapsed >= m_fHoldEnd)
            EnterFadeOut();
        fEnvelope = 1.0f;
    }
    else
    {
        fEnvelope = FadeStep();
        m_fElapsed += m_fMsPerSample;
        if (m_iState == gs_fadeIn)
        {
            if (m_fElapsed >= kFadeMs)
                m_iState = gs_hold;
        }
        else if (m_fElapsed >= m_fGrainLength)
            m_iState = gs_idle;
    }
    return fEnvelope * fSample;
}

// The read needs no wrap (the caller keeps the head before the record's last
// sample), and a hold's envelope of 1 leaves the sample as it is.
template <int iState, bool bTabled>
inline float CGrainVoice::NextIn(const float* prgEnvelope, bool& bStop)
{
    if constexpr (iState == gs_idle)
        return 0.0f;
    else
    {
        const int i = static_cast<int>(m_fReadPosition);
        const float f = m_fReadPosition - static_cast<float>(i);
        const float fSample = (1.0f - f) * m_prgBuffer[i] + f * m_prgBuffer[i + 1];

        m_fReadPosition += m_fRate;
        if (__builtin_expect(m_fReadPosition >= static_cast<float>(m_nBufferLength - 1), 0))
        {
            if (m_fReadPosition >= static_cast<float>(m_nBufferLength))
                m_fReadPosition -= static_cast<float>(m_nBufferLength);
            bStop = true;
        }

        m_fElapsed += m_fMsPerSample;
        if constexpr (iState == gs_hold)
        {
            if (__builtin_expect(m_fElapsed >= m_fHoldEnd, 0))
            {
                EnterFadeOut();
                bStop = true;
            }
            return fSample;
        }
        else
        {
            const float fEnvelope = bTabled ? prgEnvelope[++m_iFadeStep] : FadeStep();
            if (__builtin_expect(m_fElapsed >= (iState == gs_fadeIn ? kFadeMs : m_fGrainLength), 0))
            {
                m_iState = iState == gs_fadeIn ? gs_hold : gs_idle;
                bStop = true;
            }
            return fEnvelope * fSample;
        }
    }
}

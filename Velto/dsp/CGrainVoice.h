#pragma once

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

    CGrainVoice();

    // Attaches the voice to a buffer at a sample rate and stops it: elapsed
    // and read position 0, idle, flag clear, 1000 / rate ms per sample.
    void Restart(const float* prgBuffer, int nBufferLength, float fSampleRate);

    // Begins a grain read half a buffer behind iStartIndex.
    void Start(float fRate, int iStartIndex, float fHoldMs);

    float Next();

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
        {
            m_bStartOther = true;
            m_fCos = -1.0f;
            m_fSin = 0.0f;
            m_iState = gs_fadeOut;
        }
        fEnvelope = 1.0f;
    }
    else
    {
        // Fades rotate the (sin, cos) pair by one step; the envelope rises
        // from cos = 1 or falls from cos = -1.
        m_fSin = m_fSin - m_fCoefficient * m_fCos;
        m_fCos = m_fCos + m_fCoefficient * m_fSin;
        fEnvelope = 0.5f - 0.5f * m_fCos;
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

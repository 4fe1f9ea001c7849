#pragma once

// One read head of the grain transposer: it reads the shared circular buffer
// at a fixed rate for one grain, shaped by a 24 ms raised-cosine fade-in, a
// hold and a 24 ms fade-out, and flags when the other head must take over.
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
    float m_fRate;
    int m_nBufferLength;
    const float* m_prgBuffer;
    bool m_bStartOther;
    float m_fGrainLength;
    float m_fElapsed;
    float m_fReadPosition;
    int m_iState;
    float m_fSampleRate;
    float m_fMsPerSample;
    float m_fSin;
    float m_fCos;
    float m_fCoefficient;
};

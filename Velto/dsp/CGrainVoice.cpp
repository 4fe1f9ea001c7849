#include "Velto/dsp/CGrainVoice.h"

namespace
{
const float kFadeMs = 24.0f;
// pi / 0.024: the envelope turns through half a period in one fade.
const float kHalfTurnPerFade = 130.8997f;
} // namespace

CGrainVoice::CGrainVoice()
    : m_fRate(1.0f),
      m_nBufferLength(0),
      m_prgBuffer(nullptr),
      m_bStartOther(false),
      m_fGrainLength(0.0f),
      m_fElapsed(0.0f),
      m_fReadPosition(0.0f),
      m_iState(gs_idle),
      m_fSampleRate(44100.0f),
      m_fMsPerSample(1000.0f / 44100.0f),
      m_fSin(0.0f),
      m_fCos(1.0f),
      m_fCoefficient(0.0014247586f)
{
}

void CGrainVoice::Restart(const float* prgBuffer, int nBufferLength, float fSampleRate)
{
    m_prgBuffer = prgBuffer;
    m_nBufferLength = nBufferLength;
    m_fSampleRate = fSampleRate;
    m_fMsPerSample = 1000.0f / fSampleRate;
    m_fElapsed = 0.0f;
    m_fReadPosition = 0.0f;
    m_iState = gs_idle;
    m_bStartOther = false;
}

void CGrainVoice::Start(float fRate, int iStartIndex, float fHoldMs)
{
    m_fRate = fRate;
    int iRead = (iStartIndex - m_nBufferLength / 2) % m_nBufferLength;
    if (iRead < 0)
        iRead += m_nBufferLength;
    m_fReadPosition = static_cast<float>(iRead);
    m_fElapsed = 0.0f;
    m_iState = gs_fadeIn;
    m_fGrainLength = fHoldMs + kFadeMs + kFadeMs;
    m_fCoefficient = kHalfTurnPerFade / m_fSampleRate;
    // The oscillator pair runs on from where the last fade left it.
}

float CGrainVoice::Next()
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
        if (m_fElapsed >= m_fGrainLength - kFadeMs)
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

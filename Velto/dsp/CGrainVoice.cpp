#include "Velto/dsp/CGrainVoice.h"

CGrainVoice::CGrainVoice()
    : m_fRate(1.0f),
      m_nBufferLength(0),
      m_prgBuffer(nullptr),
      m_bStartOther(false),
      m_fGrainLength(0.0f),
      m_fHoldEnd(-kFadeMs),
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

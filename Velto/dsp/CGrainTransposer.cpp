#include "Velto/dsp/CGrainTransposer.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Two fades of 24 ms plus the 5 ms shortest hold.
const float kFadesAndShortestHold = 48.0f + 5.0f;
const float kShortestHold = 5.0f;
// Rates above this (or not above 0) are ignored rather than sized for.
const float kHighestSampleRate = 1000000.0f;
} // namespace

CGrainTransposer::CGrainTransposer(float fLengthFactor)
    : m_fBaseLength(60.0f * fLengthFactor),
      m_fSampleRate(44100.0f),
      m_fRatio(1.0f),
      m_nBufferLength(BufferLengthFor(44100.0f, 60.0f * fLengthFactor)),
      m_prgBuffer(new float[m_nBufferLength]()),
      m_iWritePosition(0),
      m_fCompensation(m_fBaseLength),
      m_pLog(&CRatioLog::Instance())
{
    RestartVoices();
}

CGrainTransposer::~CGrainTransposer()
{
    delete[] m_prgBuffer;
}

int CGrainTransposer::BufferLengthFor(float fSampleRate, float fBaseLength)
{
    // Twice the base length in samples; at least two samples, so that the
    // read heads always have a neighbour to interpolate with.
    const int nLength = static_cast<int>(fSampleRate * fBaseLength / 500.0f);
    return nLength < 2 ? 2 : nLength;
}

// The blocks run on local copies of the voices, which the compiler keeps in
// registers: stores into the record and the outputs could otherwise change
// any float member, so each would be read back from memory every sample.
void CGrainTransposer::Process(const float* prgIn, float* prgOut, int cCount)
{
    CGrainVoice voiceA = m_VoiceA, voiceB = m_VoiceB;
    for (int i = 0; i < cCount; ++i)
        prgOut[i] = Step(voiceA, voiceB, prgIn[i]);
    m_VoiceA = voiceA;
    m_VoiceB = voiceB;
}

void CGrainTransposer::Process(const float* prgIn, const float* prgRatio, float* prgOut, float* prgCompensation,
                               int cCount)
{
    CGrainVoice voiceA = m_VoiceA, voiceB = m_VoiceB;
    for (int i = 0; i < cCount; ++i)
    {
        SetRatio(prgRatio[i]);
        prgOut[i] = Step(voiceA, voiceB, prgIn[i]);
        prgCompensation[i] = m_fCompensation;
    }
    m_VoiceA = voiceA;
    m_VoiceB = voiceB;
}

void CGrainTransposer::Reset()
{
    std::memset(m_prgBuffer, 0, sizeof(float) * m_nBufferLength);
    m_iWritePosition = 0;
    RestartVoices();
}

void CGrainTransposer::SetSampleRate(float fSampleRate)
{
    if (!(fSampleRate > 0.0f && fSampleRate <= kHighestSampleRate))
        return;
    const int nLength = BufferLengthFor(fSampleRate, m_fBaseLength);
    float* prgBuffer = new float[nLength]();
    delete[] m_prgBuffer;
    m_prgBuffer = prgBuffer;
    m_nBufferLength = nLength;
    m_fSampleRate = fSampleRate;
    m_iWritePosition = 0;
    RestartVoices();
}

void CGrainTransposer::RestartVoices()
{
    m_VoiceA.Restart(m_prgBuffer, m_nBufferLength, m_fSampleRate);
    m_VoiceB.Restart(m_prgBuffer, m_nBufferLength, m_fSampleRate);
    StartVoiceA(m_VoiceA);
}

// Voice A's grains have random hold times, voice B's random start offsets;
// both keep the read head inside the record for ratios 0.5 .. 2.
void CGrainTransposer::StartVoiceA(CGrainVoice& voiceA)
{
    const int nHoldRange = static_cast<int>((m_fBaseLength - kFadesAndShortestHold) / m_fRatio);
    const float fHold = static_cast<float>(std::rand() % nHoldRange) + kShortestHold;
    voiceA.Start(m_fRatio, m_iWritePosition, fHold);
}

void CGrainTransposer::StartVoiceB(CGrainVoice& voiceB)
{
    const float fHold = (m_fBaseLength - kFadesAndShortestHold) / m_fRatio + kShortestHold;
    voiceB.Start(m_fRatio, m_iWritePosition - std::rand() % 100, fHold);
}

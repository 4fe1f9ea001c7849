#include "kab/module/CModule_FadeOut.h"

#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/module/EnvelopeTimes.h"
#include "kab/module/SampleLoops.h"

CModule_FadeOut::CModule_FadeOut()
    : m_fTime(15.0f), m_fStep(1.0f), m_iState(fs_silent), m_iPreviousState(fs_silent),
      m_fGain(0.0f), m_pIn(nullptr), m_pOut(nullptr)
{
    m_cInputs = 1;
    m_cOutputs = 1;
}

CModule_FadeOut::~CModule_FadeOut() = default;

bool CModule_FadeOut::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_FadeOut::Prepare()
{
    if (m_bVoiceControl)
    {
        if (m_iPreviousState == fs_passing && m_iState == fs_fadingOut)
            m_pStream->VoiceReleased(m_iChain);
        if (m_iPreviousState != fs_silent && m_iState == fs_silent)
        {
            m_bFinished = true;
            m_pStream->VoiceFinished(m_iChain);
        }
    }
    if (m_iState == fs_silent)
        m_OutputPorts.SetZero(0);
    m_iPreviousState = m_iState;
    m_fStep = FadeStep(m_pStream->GetSampleRate(), m_fTime);
    return true;
}

void CModule_FadeOut::Process(int cCount)
{
    if (m_OutputPorts.IsZero(0))
        m_OutputPorts.Skip(0, cCount);
    else if (m_iState == fs_passing)
        CopySamples(m_pOut, m_pIn, cCount);
    else
    {
        for (int i = 0; i < cCount; ++i)
        {
            if (m_iState == fs_fadingOut)
            {
                m_fGain -= m_fStep;
                if (m_fGain <= 0.0f)
                {
                    m_fGain = 0.0f;
                    m_iState = fs_silent;
                }
                m_pOut[i] = m_fGain * m_pIn[i];
            }
            else if (m_iState == fs_passing)
                m_pOut[i] = m_pIn[i];
            else
                m_pOut[i] = 0.0f;
        }
        m_pOut += cCount;
    }
    m_pIn += cCount;
}

bool CModule_FadeOut::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setVoiceControl:
        m_bVoiceControl = event.iValue != 0;
        return true;
    case et_setGate:
        m_iPreviousState = m_iState;
        if (event.iValue != 0)
        {
            m_bFinished = false;
            m_iState = fs_passing;
        }
        else
        {
            m_iState = m_fGain > 0.0f ? fs_fadingOut : fs_silent;
        }
        return true;
    case et_setRelease:
        m_fTime = event.fValue;
        return true;
    default:
        return false;
    }
}

void CModule_FadeOut::ActivityChanged(int iReason)
{
    if (iReason == ar_marked || iReason == ar_chainEnabled)
        m_fGain = 1.0f;
}

CModule* CreateModule_FadeOut()
{
    return new (std::nothrow) CModule_FadeOut;
}

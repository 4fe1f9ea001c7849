/*
 * Plays a sample from the stream's sample pool at positions given on input 0, read in milliseconds
 * and scaled to seconds before m_Cursor.Read. Init ties the cursor to the pool, so it must run
 * before any event chooses a sample or interpolator. An et_setResource event releases the cursor
 * before pointing it at the new sample. ActivityChanged releases it on ar_unmarked or
 * ar_chainDisabled.
 */
#include "kab/module/CModule_PhSamplePlayer.h"

#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"
#include "kab/platform/FastCopy.h"

namespace
{
const float kfSecondsPerMillisecond = 0.001f;
}

CModule_PhSamplePlayer::CModule_PhSamplePlayer() : m_iSample(0), m_pIn(nullptr), m_pOut(nullptr)
{
    m_bStablePreparation = true;
    m_cInputs = 1;
    m_cOutputs = 1;
}

CModule_PhSamplePlayer::~CModule_PhSamplePlayer() = default;

bool CModule_PhSamplePlayer::Init()
{
    m_Cursor.Init(&m_pStream->GetSamplePool());
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CModule_PhSamplePlayer::Prepare()
{
    m_OutputPorts.SetDynamic(0);
    return true;
}

// A constant position reads the sample once for the sub-block.
void CModule_PhSamplePlayer::Process(int cCount)
{
    if (m_InputPorts.IsStatic(0))
    {
        // For example, an input of 250 reads position 0.25 s once and fills the sub-block with
        // that value.
        FastFill(m_pOut, m_Cursor.Read(kfSecondsPerMillisecond * m_pIn[0]), cCount);
        m_pOut += cCount;
    }
    else
    {
        for (int i = 0; i < cCount; ++i)
            *m_pOut++ = m_Cursor.Read(kfSecondsPerMillisecond * m_pIn[i]);
    }
    // The input cursor advances here, in both branches, by the whole sub-block.
    m_pIn += cCount;
}

bool CModule_PhSamplePlayer::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setResource:
        m_iSample = event.iValue;
        m_Cursor.Release();
        m_Cursor.SetSample(m_iSample);
        return true;
    case et_setInterpolator:
        m_Cursor.SetInterpolator(event.iValue);
        return true;
    default:
        return false;
    }
}

void CModule_PhSamplePlayer::ActivityChanged(int iReason)
{
    if (iReason == ar_unmarked || iReason == ar_chainDisabled)
        m_Cursor.Release();
}

CModule* CreateModule_PhSamplePlayer()
{
    return new (std::nothrow) CModule_PhSamplePlayer;
}

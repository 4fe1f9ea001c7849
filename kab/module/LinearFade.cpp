/*
 * Per-sub-block work of the fade modules: Prepare flags a silent module's output zero and turns
 * the fade time and stream rate into a gain step. Process then skips, copies or scales the input
 * by state, with Step ending a fade mid-block.
 */
#include "kab/module/LinearFade.h"

#include "kab/flow/CAudioStream.h"
#include "kab/module/EnvelopeTimes.h"
#include "kab/module/SampleLoops.h"

CLinearFade::CLinearFade(Direction direction)
    : CVoiceEnvelope(fs_passing, fs_fading, direction == fd_out), m_fTime(15.0f), m_fGain(0.0f), m_Direction(direction),
      m_fStep(1.0f), m_pIn(nullptr), m_pOut(nullptr)
{
    m_cInputs = 1;
    m_cOutputs = 1;
}

bool CLinearFade::Init()
{
    m_InputPorts.BindInput(0, &m_pIn);
    m_OutputPorts.BindOutput(0, &m_pOut);
    return true;
}

bool CLinearFade::Prepare()
{
    ReportVoice();
    if (m_iState == fs_silent)
        m_OutputPorts.SetZero(0);
    // Recomputed at each preparation, so a changed time or rate takes effect in the next
    // sub-block; the default 15 ms at 44100 Hz gives a step of 1/661.5, about 662 samples per
    // fade.
    m_fStep = FadeStep(m_pStream->GetSampleRate(), m_fTime);
    return true;
}

bool CLinearFade::Step()
{
    if (m_Direction == fd_in)
    {
        m_fGain += m_fStep;
        if (!(m_fGain >= 1.0f))
            return false;
        m_fGain = 1.0f;
        return true;
    }
    m_fGain -= m_fStep;
    if (!(m_fGain <= 0.0f))
        return false;
    m_fGain = 0.0f;
    return true;
}

void CLinearFade::Process(int cCount)
{
    if (m_OutputPorts.IsZero(0))
        m_OutputPorts.Skip(0, cCount);
    else if (m_iState == fs_passing)
        CopySamples(m_pOut, m_pIn, cCount);
    else
    {
        for (int i = 0; i < cCount; ++i)
        {
            if (m_iState == fs_fading)
            {
                // The state changes inside the loop, so later samples of the same sub-block take
                // the passing or silent branch, and the ending sample itself is scaled by the end
                // gain.
                if (Step())
                    m_iState = m_Direction == fd_in ? fs_passing : fs_silent;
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

/*
 * Produces a phase ramp at the frequency the stream's tuner gives for the pitch on input 0, with
 * hard sync from input 1. UpdateIncrement caches on the pitch and recomputes on a new pitch or
 * sample period. SyncStep compares each sync sample with the previous one. Process handles a whole
 * sub-block, with a cheaper loop when the sync input is constant, and Tick serves Z mode through a
 * kernel that Prepare picks from the static state of both inputs. The tuner is taken in BlockStart
 * and again in Prepare. The phase starts at 0.5 and returns there on any activity change.
 */
#include "kab/module/CModule_PhasorTuned.h"

#include <cmath>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/module/PhasorUtil.h"
#include "kab/voice/CTuner.h"

CModule_PhasorTuned::CModule_PhasorTuned()
    : m_pfnTick(&CModule_PhasorTuned::TickWith<false, false, false>),
      m_fPhase(0.5f),
      m_pTuner(nullptr),
      m_pIn0(nullptr),
      m_pIn1(nullptr),
      m_pOut0(nullptr),
      m_pOut1(nullptr),
      m_fLastPitch(kfNoControlValue),
      m_fLastSync(0.0f),
      m_fSamplePeriod(0.0f),
      m_fIncrement(0.0f)
{
    m_cInputs = 2;
    m_cOutputs = 2;
    m_bWantsBlockStart = true;
}

CModule_PhasorTuned::~CModule_PhasorTuned() = default;

bool CModule_PhasorTuned::Init()
{
    m_InputPorts.BindInput(0, &m_pIn0);
    m_InputPorts.BindInput(1, &m_pIn1);
    m_OutputPorts.BindOutput(0, &m_pOut0);
    m_OutputPorts.BindOutput(1, &m_pOut1);
    return true;
}

bool CModule_PhasorTuned::BlockStart()
{
    m_pTuner = m_pStream->GetTuner();
    return true;
}

// A pitch that is not a number, or a frequency the tuner cannot give, counts
// as 0 Hz.
void CModule_PhasorTuned::UpdateIncrement(float fPitch)
{
    if (!ControlChanged(m_fLastPitch, fPitch))
        return;
    m_fLastPitch = fPitch;
    float fFrequency = 0.0f;
    if (!std::isnan(fPitch) && m_pTuner != nullptr)
        fFrequency = std::fabs(m_pTuner->PitchToFrequency(fPitch));
    if (std::isnan(fFrequency))
        fFrequency = 0.0f;
    m_fIncrement = LimitIncrement(fFrequency * m_fSamplePeriod);
}

// A falling sync input (another phasor wrapping) restarts the phase at the
// sync value.
void CModule_PhasorTuned::SyncStep(float fSync)
{
    // Example: a sync ramp going from 0.98 to 0.01 sets the phase to 0.01; an equal or rising
    // value changes nothing.
    if (m_fLastSync > fSync)
        m_fPhase = fSync;
    m_fLastSync = fSync;
}

bool CModule_PhasorTuned::Prepare()
{
    // The tuner is taken again here: an event of this pass may have replaced
    // the one BlockStart took.
    m_pTuner = m_pStream->GetTuner();
    const bool bStaticPitch = m_InputPorts.IsStatic(0);
    const bool bStaticSync = m_InputPorts.IsStatic(1);
    if (bStaticPitch)
        m_OutputPorts.SetStatic(1);
    const float fPeriod = SamplePeriod(m_pStream->GetSampleRate());
    if (fPeriod != m_fSamplePeriod)
        m_fLastPitch = kfNoControlValue;
    m_fSamplePeriod = fPeriod;
    if (m_bZMode)
    {
        // Kernels for a static pitch start in their first-sample form, which reads the pitch once
        // and then switches to the form that skips it.
        if (bStaticPitch)
            m_pfnTick = bStaticSync ? &CModule_PhasorTuned::TickWith<true, true, true>
                                    : &CModule_PhasorTuned::TickWith<true, false, true>;
        else
            m_pfnTick = bStaticSync ? &CModule_PhasorTuned::TickWith<false, true, false>
                                    : &CModule_PhasorTuned::TickWith<false, false, false>;
    }
    m_OutputPorts.SetDynamic(0);
    return true;
}

void CModule_PhasorTuned::Process(int cCount)
{
    const bool bStaticPitch = m_InputPorts.IsStatic(0);
    UpdateIncrement(*m_pIn0);
    // With a static pitch, output 1 is filled once here and the loops below write only output 0.
    if (bStaticPitch)
        m_OutputPorts.FillStatic(1, cCount, m_fIncrement);
    if (m_InputPorts.IsStatic(1))
    {
        // A constant sync input cannot fall within the sub-block.
        for (int i = 0; i < cCount; ++i)
        {
            if (!bStaticPitch)
            {
                UpdateIncrement(m_pIn0[i]);
                *m_pOut1++ = m_fIncrement;
            }
            *m_pOut0++ = m_fPhase;
            AdvancePhase(m_fPhase, m_fIncrement);
        }
        // This is recorded so the first sample of the next sub-block is compared against it. The
        // index relies on cCount being at least 1.
        m_fLastSync = m_pIn1[cCount - 1];
    }
    else
    {
        for (int i = 0; i < cCount; ++i)
        {
            if (!bStaticPitch)
                UpdateIncrement(m_pIn0[i]);
            // The sync is applied before the phase is written, so a restart shows on that same
            // sample.
            SyncStep(m_pIn1[i]);
            *m_pOut0++ = m_fPhase;
            if (!bStaticPitch)
                *m_pOut1++ = m_fIncrement;
            AdvancePhase(m_fPhase, m_fIncrement);
        }
    }
    m_pIn0 += cCount;
    m_pIn1 += cCount;
}

void CModule_PhasorTuned::Tick()
{
    (this->*m_pfnTick)();
}

template <bool bStaticPitch, bool bStaticSync, bool bFirst>
void CModule_PhasorTuned::TickWith()
{
    if (!bStaticPitch || bFirst)
        UpdateIncrement(*m_pIn0);
    if (bFirst)
        m_pfnTick = &CModule_PhasorTuned::TickWith<bStaticPitch, bStaticSync, false>;
    if (bStaticSync)
        m_fLastSync = *m_pIn1;
    else
        SyncStep(*m_pIn1);
    *m_pOut0++ = m_fPhase;
    *m_pOut1++ = m_fIncrement;
    AdvancePhase(m_fPhase, m_fIncrement);
    ++m_pIn0;
    ++m_pIn1;
}

void CModule_PhasorTuned::ActivityChanged(int iReason)
{
    // The reason is not looked at: every activity change puts the phase back to its starting
    // value.
    m_fPhase = 0.5f;
}

CModule* CreateModule_PhasorTuned()
{
    return new (std::nothrow) CModule_PhasorTuned;
}

/*
 * Produces a tempo-locked phase ramp. Prepare derives the per-sample increment from the host
 * tempo, the sample rate and the numerator/denominator cycle length. It also sets the phase from
 * the host position when playback starts or a resync is pending. Process then accumulates the
 * phase in double precision. HandleEvent and ActivityChanged only raise the resync flag, which the
 * next Prepare consumes. The increment output is static for each sub-block.
 */
#include "kab/module/CModule_PhasorTempo.h"

#include <cmath>
#include <new>

#include "kab/flow/CAudioStream.h"
#include "kab/flow/CEvent.h"

// The position within a cycle of dQuarterNotesPerCycle, as a fraction in
// [0, 1): a floored modulo, so a position before the song's start (pre-roll)
// counts back from a cycle's end.
static double CycleFraction(double dPosition, double dQuarterNotesPerCycle)
{
    if (!std::isfinite(dPosition))
        return 0.0;
    const double dCycles = dPosition / dQuarterNotesPerCycle;
    // Example: a position of -1 with 4 quarter notes per cycle gives -0.25 cycles, floor -1, so
    // the fraction is 0.75.
    const double dFraction = dCycles - std::floor(dCycles);
    // A tiny negative cycle count can round the fraction up to exactly 1; that is the wrap, so 0
    // is returned.
    return dFraction < 1.0 ? dFraction : 0.0;
}

CModule_PhasorTempo::CModule_PhasorTempo()
    : m_iNumerator(1),
      m_iDenominator(4),
      m_dIncrement(0.0),
      m_dPhase(0.0),
      m_pOut0(nullptr),
      m_pOut1(nullptr),
      m_bWasPlaying(false),
      m_bResync(false),
      m_Transport{0, 0, 0.0f, 0.0, false, false},
      m_iSyncMode(0)
{
    m_cOutputs = 2;
}

CModule_PhasorTempo::~CModule_PhasorTempo() = default;

bool CModule_PhasorTempo::Init()
{
    m_OutputPorts.BindOutput(0, &m_pOut0);
    m_OutputPorts.BindOutput(1, &m_pOut1);
    return true;
}

bool CModule_PhasorTempo::Prepare()
{
    const Transport& transport = m_pStream->GetTransport();
    const float fQuarterNotesPerCycle =
        static_cast<float>(m_iNumerator) * 4.0f / static_cast<float>(m_iDenominator);
    // Example: 3/4 at 120 BPM and 48000 Hz is 3 quarter notes of 24000 samples, so 72000 samples
    // per cycle and an increment of 1/72000. A tempo of 0 makes the cycle infinite, which also
    // gives 0.
    const float fSamplesPerQuarterNote = m_pStream->GetSampleRate() * 60.0f / transport.fTempo;
    const double dSamplesPerCycle =
        static_cast<double>(fQuarterNotesPerCycle) * static_cast<double>(fSamplesPerQuarterNote);
    // No sample rate yet: the phase stands still.
    m_dIncrement = dSamplesPerCycle > 0.0 && std::isfinite(dSamplesPerCycle)
                       ? std::fmin(1.0 / dSamplesPerCycle, 0.5)
                       : 0.0;

    if (m_iSyncMode == 1)
    {
        // A NaN tempo on either side fails the <= test and also forces a resync.
        if (transport.iNumerator != m_Transport.iNumerator ||
            transport.iDenominator != m_Transport.iDenominator ||
            !(std::fabs(transport.fTempo - m_Transport.fTempo) <= 4e-5f))
            m_bResync = true;
        // The stored copy is refreshed on every Prepare in mode 1, so each change triggers only
        // one resync.
        m_Transport = transport;
    }

    // A pending resync is applied at the next Prepare whether or not the host is playing.
    if ((transport.bPlaying && !m_bWasPlaying) || m_bResync)
    {
        const double dQuarterNotesPerCycle =
            static_cast<double>(m_iNumerator) * 4.0 / static_cast<double>(m_iDenominator);
        const double dPosition = CycleFraction(transport.dPosition, dQuarterNotesPerCycle);
        // A start of playback that finds the phase where the host is keeps it.
        if (m_bResync || std::fabs(static_cast<float>(m_dPhase - dPosition)) >= 0.001f)
            m_dPhase = dPosition;
        m_bResync = false;
    }
    m_bWasPlaying = transport.bPlaying;
    m_OutputPorts.SetDynamic(0);
    m_OutputPorts.SetStatic(1);
    return true;
}

void CModule_PhasorTempo::Process(int cCount)
{
    m_OutputPorts.FillStatic(1, cCount, static_cast<float>(m_dIncrement));
    for (int i = 0; i < cCount; ++i)
    {
        // A phase within half a float step of 1 would round to 1: it is the
        // wrap, 0.
        const float fPhase = static_cast<float>(m_dPhase);
        *m_pOut0++ = fPhase < 1.0f ? fPhase : 0.0f;
        m_dPhase += m_dIncrement;
        // The increment is at most 0.5, so one subtraction keeps the phase in [0, 1).
        if (m_dPhase >= 1.0)
            m_dPhase -= 1.0;
    }
}

bool CModule_PhasorTempo::HandleEvent(const CEvent& event)
{
    switch (event.etType)
    {
    case et_setNumerator:
        // Values of 0 or below are ignored, but the event still counts as handled.
        if (event.iValue > 0)
        {
            if (event.iValue != m_iNumerator)
                m_bResync = true;
            m_iNumerator = event.iValue;
        }
        return true;
    case et_setDenominator:
        if (event.iValue > 0)
        {
            if (event.iValue != m_iDenominator)
                m_bResync = true;
            m_iDenominator = event.iValue;
        }
        return true;
    case et_setSyncMode:
        // Only entering mode 1 forces a resync; any other value is stored as given.
        if (event.iValue == 1 && m_iSyncMode != 1)
            m_bResync = true;
        m_iSyncMode = event.iValue;
        return true;
    default:
        return false;
    }
}

void CModule_PhasorTempo::ActivityChanged(int iReason)
{
    // Other reasons leave the phase running.
    if (iReason == ar_marked || iReason == ar_chainEnabled)
        m_bResync = true;
}

CModule* CreateModule_PhasorTempo()
{
    return new (std::nothrow) CModule_PhasorTempo;
}
